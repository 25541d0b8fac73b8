# Proxy replies (SOCKS, HTTP headers, NTLM challenges) and proxy.cfg texts.
yx_fuzz(proxy_reply SOURCES ${YX_ROOT}/fuzz/proxy_reply.cpp LIBS netproto)
