# Copies text files with CR LF line ends: cmake -DSOURCE_ROOT=<dir>
# -DTARGET_ROOT=<dir> -DFILES=<file|file|...> -P crlf_copy.cmake. Each file under
# SOURCE_ROOT lands at the same relative path under TARGET_ROOT with its bytes
# unchanged, except that every line end becomes CR LF.
string(REPLACE "|" ";" FILES "${FILES}")
foreach(source ${FILES})
  file(RELATIVE_PATH relative ${SOURCE_ROOT} ${source})
  file(READ ${source} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${TARGET_ROOT}/${relative} "${content}")
endforeach()
