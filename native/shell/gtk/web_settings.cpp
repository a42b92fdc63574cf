#include "web_settings.h"

namespace obelin::shell {

WebKitSettings* createWebSettings(bool drawOnProcessor) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_media_capabilities(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_enable_site_specific_quirks(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Pages are never navigated back to, so a page kept alive for "back" is memory wasted.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Our pages are flat: drawing them on the processor spares the web process its GL
  // context and layer textures (about half its memory at start).
  if (drawOnProcessor) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

WebKitMemoryPressureSettings* createWebProcessMemoryPressure() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  // In MiB. A vault of 10,000 items stays well below the strict mark; an idle window
  // crosses the conservative one only after real use.
  webkit_memory_pressure_settings_set_memory_limit(pressure, 512);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.25);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  // A killed web process would take the unlocked vault and any unsaved edit with it.
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 10);
  return pressure;
}

WebKitMemoryPressureSettings* createNetworkProcessMemoryPressure() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 128);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.25);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 10);
  return pressure;
}

}  // namespace obelin::shell
