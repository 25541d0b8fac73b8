# The wire layer: description images, message bodies by id, frames in pieces
# for both roles, socket URLs and the schema reader of yxtypelib.
foreach(t typelib codec frame)
  yx_fuzz(${t} PROTOCOL SOURCES ${YX_ROOT}/fuzz/net_${t}.cpp LIBS netproto)
endforeach()
yx_fuzz(socket_url SOURCES ${YX_ROOT}/fuzz/net_socket_url.cpp LIBS netproto)
pkg_check_modules(YX_FUZZ_EXPAT IMPORTED_TARGET expat)
if(YX_FUZZ_EXPAT_FOUND)
  yx_fuzz(typelib_xml SOURCES ${YX_ROOT}/fuzz/net_typelib_xml.cpp ${YX_ROOT}/tools/typelib/schema_builder.cpp
    LIBS netproto PkgConfig::YX_FUZZ_EXPAT)
endif()
