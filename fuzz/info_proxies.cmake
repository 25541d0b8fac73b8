# The character page's player and pet views over random attribute blocks,
# state modifiers and pet records, read by every key and written at random.
yx_fuzz(info_proxies PROTOCOL SOURCES ${YX_ROOT}/fuzz/info_proxies.cpp LIBS gameapi)
if(TARGET fuzz_info_proxies AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_info_proxies game)
endif()
