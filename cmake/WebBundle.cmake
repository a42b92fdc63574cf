# Builds the web content with npm/Vite and compiles it into a GResource source
# file, so the one program file carries its own pages. Defines the target
# `obelin_web_resources` (an object library with the generated C file).

set(OBELIN_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(web_out ${CMAKE_BINARY_DIR}/web)

find_program(NPM_EXECUTABLE npm REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
  ${OBELIN_WEB_DIR}/src/*.ts ${OBELIN_WEB_DIR}/src/*.tsx ${OBELIN_WEB_DIR}/src/*.css
  ${OBELIN_WEB_DIR}/public/*)
list(APPEND web_sources
  ${OBELIN_WEB_DIR}/index.html ${OBELIN_WEB_DIR}/quick.html ${OBELIN_WEB_DIR}/package.json
  ${OBELIN_WEB_DIR}/vite.config.ts ${OBELIN_WEB_DIR}/tsconfig.json)

add_custom_command(
  OUTPUT ${web_out}/web_resources.c
  COMMAND ${CMAKE_COMMAND} -E env OBELIN_BREACH_RANGE_ORIGIN=${OBELIN_BREACH_RANGE_ORIGIN}
          OBELIN_BREACH_CATALOGUE_ORIGIN=${OBELIN_BREACH_CATALOGUE_ORIGIN}
          VITE_OBELIN_SERVER_ORIGIN=${OBELIN_SERVER_ORIGIN}
          VITE_OBELIN_WEBSITE_ORIGIN=${OBELIN_WEBSITE_ORIGIN}
          "VITE_OBELIN_OPERATOR_CONTACT=${OBELIN_OPERATOR_CONTACT}"
          ${NPM_EXECUTABLE} run --silent build -- --outDir ${web_out}/dist --logLevel warn
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${web_out}/dist -DOUTPUT=${web_out}/web.gresource.xml
          -P ${PROJECT_SOURCE_DIR}/cmake/GenerateGResourceXml.cmake
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${web_out}/dist --generate-source --manual-register
          --c-name=obelin_web --target=${web_out}/web_resources.c ${web_out}/web.gresource.xml
  WORKING_DIRECTORY ${OBELIN_WEB_DIR}
  # build_config.h is rewritten only when a build setting changes.
  DEPENDS ${web_sources} ${PROJECT_SOURCE_DIR}/cmake/GenerateGResourceXml.cmake
          ${CMAKE_BINARY_DIR}/generated/build_config.h
  COMMENT "Building the web content and its GResource"
  VERBATIM)

add_library(obelin_web_resources OBJECT ${web_out}/web_resources.c)
target_link_libraries(obelin_web_resources PRIVATE PkgConfig::GIO)
# Generated C: not ours to hold to our warning set.
set_source_files_properties(${web_out}/web_resources.c PROPERTIES COMPILE_OPTIONS "-w")
