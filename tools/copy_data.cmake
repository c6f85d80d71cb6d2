# Copies the hand-written data folder (data/, e.g. data/shaders/*.glsl) into base/, keeping its layout.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
  get_filename_component(dir ${DST}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)
endforeach()
