# talvorin_backend(<name> SOURCES ... [PKG ...] [LIBS ...])
# Builds the loadable module talvorin-<name>.so into the back-end folder. PKG names
# pkg-config packages the module links against.
function(talvorin_backend name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PKG;LIBS" ${ARGN})
  set(target talvorin-${name})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TALVORIN_BACKEND_MODULES ${target})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${TALVORIN_BACKEND_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  foreach(pkg ${ARG_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${target} PRIVATE PkgConfig::${var})
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  install(TARGETS ${target} LIBRARY DESTINATION lib/talvorin/backends)
endfunction()
