# The web content's own checks run as CTest tests, so one CTest run reports
# every suite: type checking, lint and the unit tests.
find_program(NPX_EXECUTABLE npx REQUIRED)
set(web_dir ${PROJECT_SOURCE_DIR}/web)
add_test(NAME web_typecheck COMMAND ${NPX_EXECUTABLE} tsc --noEmit WORKING_DIRECTORY ${web_dir})
add_test(NAME web_lint COMMAND ${NPX_EXECUTABLE} eslint . WORKING_DIRECTORY ${web_dir})
add_test(NAME web_unit COMMAND ${NPX_EXECUTABLE} vitest run WORKING_DIRECTORY ${web_dir})
set_tests_properties(web_typecheck web_lint web_unit PROPERTIES LABELS web TIMEOUT 900)

# The formatter's check: `npm run format` in web/ writes what it expects.
add_test(NAME web_format COMMAND ${NPX_EXECUTABLE} prettier --check . WORKING_DIRECTORY ${web_dir})
set_tests_properties(web_format PROPERTIES LABELS web TIMEOUT 300)
