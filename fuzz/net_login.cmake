# The log-in road's parsers: world lists, any server message through the
# client's dispatch, version-server replies, verification replies and
# character lists.
yx_fuzz(login_dispatch PROTOCOL SOURCES ${YX_ROOT}/fuzz/login_dispatch.cpp LIBS net)
yx_fuzz(char_list PROTOCOL SOURCES ${YX_ROOT}/fuzz/char_list.cpp LIBS net)
yx_fuzz(worldlist SOURCES ${YX_ROOT}/fuzz/worldlist.cpp LIBS net)
yx_fuzz(version_reply SOURCES ${YX_ROOT}/fuzz/version_reply.cpp LIBS net)
yx_fuzz(login_reply SOURCES ${YX_ROOT}/fuzz/login_reply.cpp LIBS netproto)
# The test server's scenario files (they come from people and other tools).
yx_fuzz(testserver_scenario PROTOCOL SOURCES ${YX_ROOT}/fuzz/testserver_scenario.cpp LIBS testserverlib)
