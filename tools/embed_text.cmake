# Turns a text file into a C++ header holding it as a raw string literal.
file(READ ${IN} content)
get_filename_component(name ${IN} NAME_WE)
set(delim "OVELO_EMBED")
file(WRITE ${OUT} "#pragma once\ninline constexpr char k_${name}_js[] = R\"${delim}(${content})${delim}\";\n")
