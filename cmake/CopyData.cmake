# Lays out data/ in the program folder without ever replacing a file the
# program has written there (favourites, recently played, the user's stations,
# settings).
#
#   cmake -DSRC=<data> -DDST=<program folder> -DMANIFEST=<file> -P CopyData.cmake
#
# MANIFEST (kept outside the program folder) records the checksum of each file
# as this script last shipped it. A shipped file is copied when the program
# folder lacks it, or when the copy there is still exactly what was shipped
# last time and the shipped file has changed since. A copy that differs from
# what was shipped was written by the program and is kept.

foreach(var SRC DST MANIFEST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CopyData.cmake needs -D${var}=...")
  endif()
endforeach()

# The manifest: one "<md5> <relative path>" line per shipped file.
set(shipped_paths "")
if(EXISTS "${MANIFEST}")
  file(STRINGS "${MANIFEST}" manifest_lines)
  foreach(line IN LISTS manifest_lines)
    string(SUBSTRING "${line}" 0 32 sum)
    string(SUBSTRING "${line}" 33 -1 path)
    set("shipped_${path}" "${sum}")
    list(APPEND shipped_paths "${path}")
  endforeach()
endif()

macro(ship path sum)
  get_filename_component(dir "${DST}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${path}" "${DST}/${path}")
  set("shipped_${path}" "${sum}")
endmacro()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*")
foreach(path IN LISTS sources)
  file(MD5 "${SRC}/${path}" source_sum)
  set(target "${DST}/${path}")
  if(EXISTS "${target}")
    file(MD5 "${target}" target_sum)
    if(target_sum STREQUAL source_sum)
      set("shipped_${path}" "${source_sum}")
    elseif(DEFINED "shipped_${path}" AND target_sum STREQUAL "${shipped_${path}}")
      ship("${path}" "${source_sum}")
    endif()
  else()
    ship("${path}" "${source_sum}")
  endif()
  list(APPEND shipped_paths "${path}")
endforeach()

list(REMOVE_DUPLICATES shipped_paths)
list(SORT shipped_paths)
set(manifest_text "")
foreach(path IN LISTS shipped_paths)
  if(DEFINED "shipped_${path}")
    string(APPEND manifest_text "${shipped_${path}} ${path}\n")
  endif()
endforeach()
file(WRITE "${MANIFEST}.new" "${manifest_text}")
file(RENAME "${MANIFEST}.new" "${MANIFEST}")
