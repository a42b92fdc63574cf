# Build settings: one place, each overridable with -D when configuring. The
# version reported to peers is the project version in the top CMakeLists.txt.
set(OBELIN_APP_ID "app.obelin.desktop" CACHE STRING "Application identifier")
set(OBELIN_WEBSITE_ORIGIN "https://obelin.app" CACHE STRING "Product web-site origin")
set(OBELIN_SERVER_ORIGIN "http://127.0.0.1:8787" CACHE STRING "Sync-server origin pre-filled in the server fields")
set(OBELIN_EXTENSION_ID "hkcdjgdfbhmfnibkejbaaomegbnnmnnm" CACHE STRING "The Obelin browser extension's id")
set(OBELIN_EXTRA_EXTENSION_ID "" CACHE STRING "One more allowed browser-extension id (development builds)")
set(OBELIN_OPERATOR_CONTACT "Obelin's sync service is run by Obelin. Contact: privacy@obelin.app" CACHE STRING "The legal line naming the service operator and its contact")
set(OBELIN_BREACH_RANGE_ORIGIN "https://api.pwnedpasswords.com" CACHE STRING "Breached-password range service")
set(OBELIN_BREACH_CATALOGUE_ORIGIN "https://haveibeenpwned.com" CACHE STRING "Breach catalogue service")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
