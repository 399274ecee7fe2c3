# cmake -DSRC=<file> -DDST=<file> -P copy_if_absent.cmake: copies SRC to DST
# unless DST exists (a user's own state file is never replaced).
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
