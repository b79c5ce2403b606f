# Writes files' bytes as C++ arrays into a header, at build time:
#   cmake -DOUTPUT=out.h -DNAMESPACE=quillet::pictures -DNAMES="kA;kB" -DINPUTS="a.png;b.png"
#         -P cmake/embed-bytes.cmake
# Each INPUTS file becomes `inline constexpr unsigned char <NAME>[]` in NAMESPACE,
# sixteen bytes a line.
foreach(arg OUTPUT NAMESPACE NAMES INPUTS)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "embed-bytes: ${arg} is not given")
  endif()
endforeach()
list(LENGTH NAMES name_count)
list(LENGTH INPUTS input_count)
if(NOT name_count EQUAL input_count)
  message(FATAL_ERROR "embed-bytes: ${name_count} names for ${input_count} files")
endif()

set(text "// Made at build time by cmake/embed-bytes.cmake from\n")
foreach(input IN LISTS INPUTS)
  cmake_path(GET input FILENAME file_name)
  string(APPEND text "// ${file_name}\n")
endforeach()
string(APPEND text "// Change the files, not this header.\n#pragma once\n\nnamespace ${NAMESPACE} {\n\n")

math(EXPR last "${input_count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET INPUTS ${i} input)
  file(READ ${input} hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "embed-bytes: ${input} is empty")
  endif()
  # "89504e47" -> "0x89, 0x50, 0x4e, 0x47, ": six characters a byte.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  string(LENGTH "${bytes}" size)
  string(APPEND text "inline constexpr unsigned char ${name}[] = {\n")
  set(at 0)
  while(at LESS size)
    string(SUBSTRING "${bytes}" ${at} 96 line)
    string(STRIP "${line}" line)
    string(APPEND text "    ${line}\n")
    math(EXPR at "${at} + 96")
  endwhile()
  string(APPEND text "};\n")
endforeach()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")

file(WRITE ${OUTPUT} "${text}")
