# The component framework's ini reading over arbitrary text.
yx_fuzz(component_ini SOURCES ${YX_ROOT}/fuzz/component_ini.cpp LIBS core)
