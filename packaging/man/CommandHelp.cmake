# Writes a help2man include file whose COMMANDS section holds, for every
# command that `PROGRAM --help` lists under "Subcommands:", that command's
# own --help turned into roff. The manual page then says what the program
# says, and no help text is kept twice.
#
#   cmake -DPROGRAM=path/to/ktrb583-cli -DOUTPUT=commands.h2m -P CommandHelp.cmake
#
# The help texts are walked line by line with string(FIND), not as CMake
# lists: help texts hold ';' and '[' that list handling would misread.

function(HelpText output)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help
                  OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${result})")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Takes the first line off the text in `textVar` into `lineVar`.
function(TakeLine textVar lineVar)
  string(FIND "${${textVar}}" "\n" end)
  if(end EQUAL -1)
    set(line "${${textVar}}")
    set(rest "")
  else()
    string(SUBSTRING "${${textVar}}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${${textVar}}" ${end} -1 rest)
  endif()
  set(${lineVar} "${line}" PARENT_SCOPE)
  set(${textVar} "${rest}" PARENT_SCOPE)
endfunction()

# Text safe for roff: backslashes and hyphens escaped, no control character
# at the start of a line.
function(Roff output text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# One option or positional: its first word in bold, the rest of its
# synopsis (type, REQUIRED) plain, then the description.
function(Item output synopsis description)
  string(FIND "${synopsis}" " " space)
  if(space EQUAL -1)
    set(name "${synopsis}")
    set(rest "")
  else()
    string(SUBSTRING "${synopsis}" 0 ${space} name)
    string(SUBSTRING "${synopsis}" ${space} -1 rest)
  endif()
  Roff(name "${name}")
  Roff(rest "${rest}")
  Roff(description "${description}")
  set(${output} "${${output}}.TP\n\\fB${name}\\fR${rest}\n${description}\n" PARENT_SCOPE)
endfunction()

# One command's help: "DESCRIPTION", "Usage: PROGRAM COMMAND ...", then
# headings ("Options:") with items: two spaces, the synopsis, two or
# more spaces, the description; a description that does not fit beside its
# synopsis goes on the next line, indented further.
function(CommandSection output command)
  HelpText(text ${command})
  TakeLine(text description)
  set(usage "${command}")
  set(items "")
  set(synopsis "")
  set(itemText "")
  while(NOT text STREQUAL "")
    TakeLine(text line)
    if(line STREQUAL "Exit codes:")
      break()  # the page's EXIT STATUS section lists them
    elseif(line MATCHES "^Usage: [^ ]+ (.*)$")
      set(usage "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^   +(.*)$" AND NOT synopsis STREQUAL "")
      string(STRIP "${itemText} ${CMAKE_MATCH_1}" itemText)
    else()
      if(NOT synopsis STREQUAL "" AND NOT synopsis STREQUAL "-h,--help")
        Item(items "${synopsis}" "${itemText}")
      endif()
      set(synopsis "")
      set(itemText "")
      if(line MATCHES "^  ([^ ].*)$")
        set(item "${CMAKE_MATCH_1}")
        string(FIND "${item}" "  " gap)
        if(gap EQUAL -1)
          set(synopsis "${item}")
        else()
          string(SUBSTRING "${item}" 0 ${gap} synopsis)
          string(SUBSTRING "${item}" ${gap} -1 itemText)
          string(STRIP "${itemText}" itemText)
        endif()
      endif()
    endif()
  endwhile()
  if(NOT synopsis STREQUAL "" AND NOT synopsis STREQUAL "-h,--help")
    Item(items "${synopsis}" "${itemText}")
  endif()
  Roff(usage "${usage}")
  Roff(description "${description}")
  set(${output} "${${output}}.SS \"${usage}\"\n${description}\n${items}" PARENT_SCOPE)
endfunction()

HelpText(top)
set(section "")
set(inCommands FALSE)
while(NOT top STREQUAL "")
  TakeLine(top line)
  if(line STREQUAL "Subcommands:")
    set(inCommands TRUE)
  elseif(inCommands AND line MATCHES "^  ([a-z0-9-]+)( |$)")
    CommandSection(section "${CMAKE_MATCH_1}")
  elseif(inCommands)
    set(inCommands FALSE)
  endif()
endwhile()
if(section STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help lists no commands under \"Subcommands:\"")
endif()

file(WRITE "${OUTPUT}" "Generated from ${PROGRAM} COMMAND --help by CommandHelp.cmake.\n\n[COMMANDS]\n"
     "Each command also takes\n.BR \\-h ,\n.BR \\-\\-help .\n${section}")
