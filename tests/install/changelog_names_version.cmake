# CHANGELOG.md has a "## [VERSION] - YYYY-MM-DD" heading for the project's version.
#   cmake -DCHANGELOG=... -DVERSION=... -P changelog_names_version.cmake
string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS ${CHANGELOG} headings
     REGEX "^## \\[${version_pattern}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT headings)
  message(FATAL_ERROR "${CHANGELOG} has no heading \"## [${VERSION}] - <date>\" for the version")
endif()
