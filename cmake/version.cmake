# The release version has one home: the newest entry of debian/changelog
# (bumped with `dch -v`).  The extension's default_version is the part
# before any packaging suffix, so the package and the extension agree.
file(STRINGS "${PROJECT_SOURCE_DIR}/debian/changelog" velmora_changelog_head LIMIT_COUNT 1)
if(NOT velmora_changelog_head MATCHES "^[a-z0-9.+-]+ \\(([0-9]+(\\.[0-9]+)*)[^)]*\\)")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${velmora_changelog_head}")
endif()
set(VELMORA_VERSION "${CMAKE_MATCH_1}")
