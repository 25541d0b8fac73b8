# The account file reader over arbitrary bytes, every version.
yx_fuzz(account_data SOURCES ${YX_ROOT}/fuzz/account_data.cpp LIBS core)
