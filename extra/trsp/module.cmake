# The PostgreSQL module: the server-facing C files linked with the engine
# into one loadable library.  pg_config names the server to build for; set
# PG_CONFIG (cache or environment variable) to pick another one.
if(NOT PG_CONFIG)
  if(DEFINED ENV{PG_CONFIG})
    set(PG_CONFIG "$ENV{PG_CONFIG}" CACHE FILEPATH "pg_config of the target server")
  else()
    find_program(PG_CONFIG pg_config)
  endif()
endif()

# Without the server headers the build would only fail later, on
# postgres.h: stop here and say what to install instead.
function(velmora_missing_server what major)
  message(FATAL_ERROR "${what}.\n"
    "The PostgreSQL module needs the server headers: install the Debian package "
    "postgresql-server-dev-${major} (or set PG_CONFIG to the pg_config of the "
    "server to build for), or configure with -DVELMORA_BUILD_MODULE=OFF to build "
    "the engine (and the loader) alone.")
endfunction()
if(NOT PG_CONFIG OR NOT EXISTS "${PG_CONFIG}")
  velmora_missing_server("pg_config not found" 15)
endif()

function(velmora_pg_config out option)
  execute_process(COMMAND "${PG_CONFIG}" ${option}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PG_CONFIG} ${option} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

velmora_pg_config(PG_VERSION_STRING --version)
velmora_pg_config(PG_INCLUDEDIR_SERVER --includedir-server)
velmora_pg_config(PG_PKGLIBDIR --pkglibdir)
velmora_pg_config(PG_SHAREDIR --sharedir)
string(REGEX MATCH "[0-9]+" PG_MAJOR_VERSION "${PG_VERSION_STRING}")
if(NOT EXISTS "${PG_INCLUDEDIR_SERVER}/postgres.h")
  velmora_missing_server("${PG_VERSION_STRING}: no server headers in ${PG_INCLUDEDIR_SERVER}"
                         "${PG_MAJOR_VERSION}")
endif()

# Newer servers can grow an allocation without raising their own error,
# which lets the readers report a failed growth in their own words.
include(CheckCSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES "${PG_INCLUDEDIR_SERVER}")
set(CMAKE_REQUIRED_FLAGS "-Werror=implicit-function-declaration")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
check_c_source_compiles([=[
#include "postgres.h"
void *grow(void *p) { return repalloc_extended(p, 16, MCXT_ALLOC_NO_OOM); }
]=] VELMORA_HAVE_REPALLOC_EXTENDED)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_INCLUDES)

set(VELMORA_SERVER_SOURCES
  src/server/trsp.c
  src/server/trsp_driver.c
  src/server/query_reader.c
  src/server/edge_reader.c
  src/server/restrict_reader.c
  src/server/via_path.c
  src/server/settings.c
  src/server/engine_call.c
  src/server/batch_driver.c
  src/server/combination_reader.c
  src/server/trsp_batch.c
  src/server/array_arguments.c
  src/server/reach_driver.c
  src/server/trsp_reach.c
  src/server/prepared.c
  src/server/prepared_store.c
  src/server/prepared_access.c
  src/server/prepared_cache.c
)

# The module exports what the server looks up (the SQL-callable functions,
# their info records, the magic block, _PG_init) and the boundary names,
# nothing else: a backend loads modules with RTLD_GLOBAL, so any other name
# of ours could bind to another module's symbol or it to ours.  The version
# script is written at build time from the PG_FUNCTION_INFO_V1 lines, so a
# new SQL function is exported without touching this file.
set(velmora_exports "${CMAKE_CURRENT_BINARY_DIR}/velmora_trsp.exports")
set(velmora_exports_writer "${CMAKE_CURRENT_BINARY_DIR}/write_exports.cmake")
list(TRANSFORM VELMORA_SERVER_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/"
     OUTPUT_VARIABLE velmora_server_paths)
file(CONFIGURE OUTPUT "${velmora_exports_writer}" @ONLY CONTENT [=[
set(sources "@velmora_server_paths@")
set(names Pg_magic_func _PG_init trsp_node_wrapper trsp_edge_wrapper ruleTable)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^PG_FUNCTION_INFO_V1\\(")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^PG_FUNCTION_INFO_V1\\(([A-Za-z0-9_]+)\\).*" "\\1" name "${line}")
    list(APPEND names "${name}" "pg_finfo_${name}")
  endforeach()
endforeach()
list(JOIN names ";\n    " names)
file(WRITE "@velmora_exports@" "{\n  global:\n    ${names};\n  local:\n    *;\n};\n")
]=])
add_custom_command(OUTPUT "${velmora_exports}"
  COMMAND "${CMAKE_COMMAND}" -P "${velmora_exports_writer}"
  DEPENDS ${VELMORA_SERVER_SOURCES} "${velmora_exports_writer}"
  COMMENT "Listing the exports of the module"
  VERBATIM)

add_library(velmora_trsp MODULE ${VELMORA_SERVER_SOURCES} "${velmora_exports}")
target_include_directories(velmora_trsp SYSTEM PRIVATE "${PG_INCLUDEDIR_SERVER}")
# Only the server's entry points are exported, so that no helper of ours
# can clash with a server symbol of the same name.
target_compile_definitions(velmora_trsp PRIVATE _GNU_SOURCE
  "PGDLLEXPORT=__attribute__((visibility(\"default\")))"
  $<$<BOOL:${VELMORA_HAVE_REPALLOC_EXTENDED}>:HAVE_REPALLOC_EXTENDED>)
# Linked as C++ so that libstdc++ comes along for the engine.
target_link_libraries(velmora_trsp PRIVATE trsp_engine)
set_target_properties(velmora_trsp PROPERTIES
  PREFIX ""
  OUTPUT_NAME libvelmora_trsp
  C_VISIBILITY_PRESET hidden
  LINKER_LANGUAGE CXX
  LINK_DEPENDS "${velmora_exports}")
# -Bsymbolic: the module's own uses of the names it exports (the driver's
# calls of the entry points, the engine's rule list) bind to its own
# definitions, never to a same-named symbol loaded before it.
target_link_options(velmora_trsp PRIVATE
  "LINKER:--version-script=${velmora_exports}" "LINKER:-Bsymbolic")

# Every install and update script ships, so that ALTER EXTENSION ... UPDATE
# finds its path; the default version must have a script that ends in it.
configure_file(sql/velmora_trsp.control.in velmora_trsp.control @ONLY)
file(GLOB VELMORA_SQL_SCRIPTS CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/sql/velmora_trsp--*.sql")
string(REPLACE "." "\\." velmora_version_pattern "${VELMORA_VERSION}")
if(NOT VELMORA_SQL_SCRIPTS MATCHES "--${velmora_version_pattern}\\.sql(;|$)")
  message(FATAL_ERROR "version ${VELMORA_VERSION} (debian/changelog) has no "
                      "sql/velmora_trsp--*${VELMORA_VERSION}.sql script")
endif()

install(TARGETS velmora_trsp LIBRARY DESTINATION "${PG_PKGLIBDIR}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/velmora_trsp.control" ${VELMORA_SQL_SCRIPTS}
        DESTINATION "${PG_SHAREDIR}/extension")
