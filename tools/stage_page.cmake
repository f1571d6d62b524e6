# Writes the page PAGE to OUT with the header's logo taken from the logo file LOGO, the logo's one source:
# the page's placeholder <svg data-logo ...></svg> becomes LOGO's svg element, whose attributes of the same
# names give way to the placeholder's (the size and accessibility the header needs). The placeholder
# <script data-bundle></script> becomes the page's script, the file SCRIPT (the bundle of www/src/), as a module
# script: it then runs after the library's two module scripts of the head, which run in their order.
cmake_minimum_required(VERSION 3.25)
file(READ ${PAGE} page)
file(READ ${LOGO} logo)
file(READ ${SCRIPT} script)

# attributes_of(TEXT OUT): the name="value" attributes in TEXT, as a list.
function(attributes_of text out)
  if(text MATCHES ";")
    message(FATAL_ERROR "stage_page: an attribute with \";\" cannot be merged: ${text}")
  endif()
  string(REGEX MATCHALL "[A-Za-z:-]+=\"[^\"]*\"" attributes "${text}")
  set(${out} ${attributes} PARENT_SCOPE)
endfunction()

function(name_of attribute out)
  string(REGEX REPLACE "=.*" "" name "${attribute}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

if(NOT page MATCHES "\n( *)(<svg data-logo([^>]*)></svg>)")
  message(FATAL_ERROR "stage_page: ${PAGE} has no <svg data-logo ...></svg> for ${LOGO}")
endif()
set(indent "${CMAKE_MATCH_1}")
set(placeholder "${CMAKE_MATCH_2}")
attributes_of("${CMAKE_MATCH_3}" page_attributes)
if(NOT logo MATCHES "<svg([^>]*)>(.*)</svg>")
  message(FATAL_ERROR "stage_page: ${LOGO} holds no svg element")
endif()
string(REPLACE "\n" "\n${indent}" artwork "${CMAKE_MATCH_2}") # indented as the placeholder is
attributes_of("${CMAKE_MATCH_1}" logo_attributes)

set(page_names)
foreach(attribute IN LISTS page_attributes)
  name_of("${attribute}" name)
  list(APPEND page_names ${name})
endforeach()
set(tag "<svg")
foreach(attribute IN LISTS logo_attributes)
  name_of("${attribute}" name)
  if(NOT name IN_LIST page_names)
    string(APPEND tag " ${attribute}")
  endif()
endforeach()
foreach(attribute IN LISTS page_attributes)
  string(APPEND tag " ${attribute}")
endforeach()

string(REPLACE "${placeholder}" "${tag}>${artwork}</svg>" page "${page}")

set(script_placeholder "<script data-bundle></script>")
string(FIND "${page}" "${script_placeholder}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "stage_page: ${PAGE} has no ${script_placeholder} for ${SCRIPT}")
endif()
string(REPLACE "${script_placeholder}" "<script type=\"module\">\n${script}</script>" page "${page}")
file(WRITE ${OUT} "${page}")
