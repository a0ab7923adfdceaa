# A client starts the server for every model it checks, and most models
# are small: there, half of a session's time went to the dynamic loader
# binding libstdc++, libxml2 and the Unicode library libxml2 needs. Linked
# statically, the release server starts in a few milliseconds. The
# sanitizers need the dynamic runtime, so their builds keep it, as does a
# machine without the archives.
#
# A statically linked C library still loads its character-set converters
# at run time, from the C library it was built against: the server runs
# where it was built (`make run`), like every other build product here.
set(TESSEL_STATIC_SERVER_DEFAULT ON)
if(TESSEL_SANITIZE OR TESSEL_FUZZ OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  set(TESSEL_STATIC_SERVER_DEFAULT OFF)
endif()
option(TESSEL_STATIC_SERVER "Link the release server statically" ${TESSEL_STATIC_SERVER_DEFAULT})

set(TESSEL_LIBXML2_ARCHIVES "")
if(TESSEL_STATIC_SERVER)
  # libxml2's own dependencies, in the order the linker needs them.
  foreach(name xml2 icuuc icudata z lzma m)
    find_library(TESSEL_ARCHIVE_${name} NAMES lib${name}.a)
    if(NOT TESSEL_ARCHIVE_${name})
      message(STATUS "lib${name}.a not found: the server is linked dynamically")
      set(TESSEL_STATIC_SERVER OFF)
      break()
    endif()
    list(APPEND TESSEL_LIBXML2_ARCHIVES ${TESSEL_ARCHIVE_${name}})
  endforeach()
endif()

# The Unicode library's data, which libxml2 reads only for a document in an
# encoding that the C library's converters do not know, is 30 MiB: linked
# in, it made five sixths of the server's image, and a client that runs the
# server under an address-space limit below that saw it killed before its
# first instruction, with nothing said. The static server links an empty
# data package in its place and is given the data as a file of its own,
# which the server maps the first time a document needs it (see
# model/parser/unicode_data.h). The file is cut from the data archive's one
# object: its read-only section is the package.
set(TESSEL_ICU_DATA_DIR "")
if(TESSEL_STATIC_SERVER AND CMAKE_OBJCOPY)
  execute_process(COMMAND ${CMAKE_AR} t ${TESSEL_ARCHIVE_icudata}
                  OUTPUT_VARIABLE members RESULT_VARIABLE listed)
  # The package's name (icudt72l) and the symbol of its entry (icudt72_dat).
  if(listed EQUAL 0 AND members MATCHES "^(icudt([0-9]+)l)_dat\\.o\n$")
    set(TESSEL_ICU_DATA_NAME ${CMAKE_MATCH_1})
    set(TESSEL_ICU_DATA_ENTRY icudt${CMAKE_MATCH_2}_dat)
    set(TESSEL_ICU_DATA_DIR ${CMAKE_BINARY_DIR}/server/icu-data)
    list(REMOVE_ITEM TESSEL_LIBXML2_ARCHIVES ${TESSEL_ARCHIVE_icudata})
  else()
    message(STATUS "The Unicode data archive has an unknown form: it is linked into the server")
  endif()
endif()

# Makes the data file of the static server's Unicode library and gives the
# target the empty package and the file's place.
function(tessel_separate_icu_data target)
  if(NOT TESSEL_ICU_DATA_DIR)
    return()
  endif()
  set(object ${TESSEL_ICU_DATA_DIR}/${TESSEL_ICU_DATA_NAME}_dat.o)
  set(data ${TESSEL_ICU_DATA_DIR}/${TESSEL_ICU_DATA_NAME}.dat)
  add_custom_command(OUTPUT ${data}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSEL_ICU_DATA_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${TESSEL_ICU_DATA_DIR}
            ${CMAKE_AR} x ${TESSEL_ARCHIVE_icudata} ${TESSEL_ICU_DATA_NAME}_dat.o
    COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.rodata ${object} ${data}
    COMMAND ${CMAKE_COMMAND} -E remove ${object}
    DEPENDS ${TESSEL_ARCHIVE_icudata}
    COMMENT "Cutting the Unicode data package out of its archive"
    VERBATIM)
  add_custom_target(${target}_icu_data DEPENDS ${data})
  add_dependencies(${target} ${target}_icu_data)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/server/empty_icu_data.cpp)
  target_compile_definitions(${target} PRIVATE TESSEL_ICU_DATA_ENTRY=${TESSEL_ICU_DATA_ENTRY}
                             TESSEL_ICU_DATA_FILE="${data}")
endfunction()

# The release server is optimised across its libraries as a whole: the
# search's filters, stores and zone operations live in different libraries,
# and calls between them are on the path of every state. The libraries'
# objects carry both forms (fat objects). Only a program whose
# TESSEL_LTO_LINK property is set (the release server) is optimised at link
# time: every other program (tests, benchmarks) links the plain code with
# -fno-lto, since with the intermediate form in its objects GCC would
# otherwise optimise each of them as a whole too, at several times the cost
# of the plain link.
option(TESSEL_LTO_SERVER "Optimise the release server at link time" ${TESSEL_STATIC_SERVER_DEFAULT})
set(TESSEL_LTO_COMPILE_OPTIONS -flto -ffat-lto-objects)
# Link-time optimisation runs its partitions one after another unless told
# otherwise, so the server's link is one job of the build like any other
# (-flto=auto would start a partition per processor on top of the build's own
# jobs). The code is the same whatever the count.
set(TESSEL_LTO_JOBS 1 CACHE STRING "Parallel partitions of the server's link-time optimisation")
if(TESSEL_LTO_SERVER)
  add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TESSEL_LTO_LINK>>>:-fno-lto>")
endif()
