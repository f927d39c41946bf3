# A layer is one static library made of every .cpp below its folder, so adding
# a file needs no CMake edit. Our own code builds with warnings as errors.
# -Wrestrict and -Wstringop-overflow misfire on std::string in g++ 12 at -O2.
set(SCRATCH_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-restrict -Wno-stringop-overflow)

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
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC SCRATCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  scratch_warnings(${name})
endfunction()
