# Writes a manual page from what a built program prints for `PROGRAM help`, so the page and
# the program's own help say the same. Run with cmake -P:
#
#   -DPROGRAM=path      the built program
#   -DTEMPLATE=file     the page around the help texts: @DATE@, @VERSION@, @USAGE@ (the text of
#                       `PROGRAM help`) and @COMMANDS@ (a section per command) are filled in
#   -DPER_COMMAND=ON    also `PROGRAM help COMMAND` for every command the usage lists
#   -DVERSION=text  -DOUTPUT=file.1
cmake_minimum_required(VERSION 3.25)

# The program runs with folders of the build's own, so making the page never writes settings
# or logs into the folders of whoever builds it.
get_filename_component(scratch "${OUTPUT}.home" ABSOLUTE)
set(ENV{XDG_CONFIG_HOME} "${scratch}/config")
set(ENV{XDG_STATE_HOME} "${scratch}/state")
set(ENV{XDG_DATA_HOME} "${scratch}/data")
set(ENV{QT_QPA_PLATFORM} offscreen)
unset(ENV{VORSHELL_LOG_LEVEL})
# The help is written in the C locale's words whatever the builder's language is.
set(ENV{LC_ALL} C.UTF-8)

function(run_help out)
  execute_process(COMMAND "${PROGRAM}" help ${ARGN}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} help ${ARGN} failed (${status}): ${errors}")
  endif()
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Plain text as roff shows it unchanged: backslashes escaped, a leading '.' or ''' kept from
# being read as a request, and '-' as the ASCII minus that options are typed with.
function(roff_verbatim out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi" PARENT_SCOPE)
endfunction()

run_help(usage)
roff_verbatim(USAGE "${usage}")

set(COMMANDS_TEXT "")
if(PER_COMMAND)
  # Commands are the usage's lines indented by exactly two spaces that begin with a name.
  # The text is walked line by line without CMake lists, which a ';' or an unpaired '['
  # in a help text would split or join.
  set(names)
  set(current "")
  set(rest "${usage}\n")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    if(line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
      set(current "${CMAKE_MATCH_1}")
      list(APPEND names "${current}")
      set(block_${current} "${line}")
    elseif(NOT current STREQUAL "" AND line MATCHES "^   ")
      string(APPEND block_${current} "\n${line}")
    else()
      set(current "")
    endif()
  endwhile()
  if(NOT names)
    message(FATAL_ERROR "${PROGRAM} help lists no commands:\n${usage}")
  endif()
  foreach(name IN LISTS names)
    run_help(text ${name})
    # A program whose commands have no help of their own answers with the usage: the
    # command's lines of the usage are its help then.
    if(text STREQUAL usage)
      string(REGEX REPLACE "^  " "" text "${block_${name}}")
      string(REGEX REPLACE "\n    " "\n" text "${text}")
    endif()
    roff_verbatim(text "${text}")
    string(APPEND COMMANDS_TEXT ".SS ${name}\n${text}\n")
  endforeach()
endif()
set(COMMANDS "${COMMANDS_TEXT}")

string(TIMESTAMP DATE "%Y-%m-%d" UTC)
file(READ "${TEMPLATE}" page)
string(REPLACE "@DATE@" "${DATE}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@USAGE@" "${USAGE}" page "${page}")
string(REPLACE "@COMMANDS@" "${COMMANDS}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
