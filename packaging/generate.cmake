# Writes one generated file: the output of `${CLI} ${ARGS}` into ${OUT}, then
# gzip -9n of it when ${GZIP} is set (a man page as Debian installs it).
# Run by the build: cmake -DCLI=... -DARGS=... -DOUT=... [-DGZIP=gzip] -P generate.cmake
separate_arguments(args UNIX_COMMAND "${ARGS}")
# In a sanitizer build the program is checked for leaks by its tests
# (manual_pages); writing the files at build time need not stop the build.
set(ENV{ASAN_OPTIONS} "detect_leaks=0:$ENV{ASAN_OPTIONS}")
execute_process(COMMAND "${CLI}" ${args} OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${CLI} ${ARGS} failed: ${status}")
endif()
if(GZIP)
  execute_process(COMMAND "${GZIP}" -9nf "${OUT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${OUT} failed: ${status}")
  endif()
endif()
