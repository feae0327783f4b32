# Writes the menu entry with its Exec line when the tree is installed, since only then
# is the prefix known (cmake --install --prefix, or /usr inside the package).
#
# In: TAVOLIN_DESKTOP_IN (the entry with @TAVOLIN_EXEC@ left in), TAVOLIN_DESKTOP_OUT,
#     TAVOLIN_GAMESDIR (where the executable goes, under the prefix or absolute).

if(IS_ABSOLUTE "${TAVOLIN_GAMESDIR}")
  set(exe "${TAVOLIN_GAMESDIR}/tavolin")
else()
  set(exe "${CMAKE_INSTALL_PREFIX}/${TAVOLIN_GAMESDIR}/tavolin")
endif()
if(exe MATCHES "[\n\r]")
  message(FATAL_ERROR "the install path \"${exe}\" holds a line break, which a menu entry cannot name")
endif()

# A desktop entry's Exec line splits at blanks and gives meaning to quotes, $, ` and
# % (field codes): a path with anything but plain characters goes in double quotes,
# with ", `, $ and \ escaped by a backslash inside them, and every backslash doubled
# again because the whole line is a desktop-entry string; a % is written %%.
set(TAVOLIN_EXEC "${exe}")
if(NOT exe MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" quoted "${exe}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(TAVOLIN_EXEC "\"${quoted}\"")
endif()
string(REPLACE "%" "%%" TAVOLIN_EXEC "${TAVOLIN_EXEC}")
configure_file("${TAVOLIN_DESKTOP_IN}" "${TAVOLIN_DESKTOP_OUT}" @ONLY)
