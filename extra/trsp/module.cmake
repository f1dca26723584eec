# The PostgreSQL module: the server-facing C files linked with the engine
# into one loadable library.  pg_config names the server to build for; set
# PG_CONFIG (cache or environment variable) to pick another one.
if(NOT PG_CONFIG)
  if(DEFINED ENV{PG_CONFIG})
    set(PG_CONFIG "$ENV{PG_CONFIG}" CACHE FILEPATH "pg_config of the target server")
  else()
    find_program(PG_CONFIG pg_config REQUIRED)
  endif()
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

velmora_pg_config(PG_INCLUDEDIR_SERVER --includedir-server)
velmora_pg_config(PG_PKGLIBDIR --pkglibdir)
velmora_pg_config(PG_SHAREDIR --sharedir)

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

add_library(velmora_trsp MODULE
  src/trsp.c
  src/trsp_driver.c
  src/query_reader.c
  src/edge_reader.c
  src/restrict_reader.c
  src/via_path.c
  src/settings.c
  src/batch_driver.c
  src/combination_reader.c
  src/trsp_batch.c
  src/memory_limit.c
  src/memory_cache_setting.c
  src/via_chain_setting.c
)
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
  LINKER_LANGUAGE CXX)

install(TARGETS velmora_trsp LIBRARY DESTINATION "${PG_PKGLIBDIR}")
install(FILES sql/velmora_trsp.control sql/velmora_trsp--1.0.sql sql/velmora_trsp--1.0--1.1.sql
        DESTINATION "${PG_SHAREDIR}/extension")
