# Readers of the resource pictures, tiles and effect definitions over arbitrary bytes.
foreach(t dimg initext tileimg terrashp tile_ini til tls tile_field eff)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS gfx)
endforeach()
