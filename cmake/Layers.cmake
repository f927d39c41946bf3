# A layer is one static library made of every .cpp below its folder, so adding
# a file needs no CMake edit. Our own code builds with warnings as errors.
# -Wrestrict and -Wstringop-overflow misfire on std::string in g++ 12 at -O2.
set(SCRATCH_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-restrict -Wno-stringop-overflow)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND SCRATCH_WARNINGS -Wno-unknown-warning-option)   # the two g++ ones above (scripts/fuzz builds with clang)
endif()

function(scratch_warnings target)
  target_compile_options(${target} PRIVATE ${SCRATCH_WARNINGS})
endfunction()

function(scratch_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/stub_${name}.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  # The layer's include root holds a link to its own folder only, so it sees
  # another layer's headers only through the layers it links: the engine and
  # the backend see nothing above them. scripts/check-includes checks the
  # folders within and across layers.
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_compile_definitions(${name} PUBLIC SCRATCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  scratch_warnings(${name})
endfunction()
