# The sign-on verifier's reply block and the component's notices.
yx_fuzz(sso_reply SOURCES ${YX_ROOT}/fuzz/sso_reply.cpp LIBS netproto)
