# Fonts for the text tests and benchmarks, drawn at build time from Debian's
# fonts (fonts-dejavu-core: Latin with kerning; fonts-droid-fallback: CJK, a
# small set so the build stays fast) and packed with the text settings into a
# catalog: ${SDF_TEST_FONTS_DIR}/package/aa, addresses "Fonts/<name>.sdffont"
# and "Fonts/TextSettings.sdfsettings". Suites that use them link the target
# sdf_test_fonts in with host_use_sdf_test_fonts(<target>).
set(SDF_TEST_FONTS_DIR ${CMAKE_BINARY_DIR}/sdf-test-fonts)
set(sdf_fonts ${SDF_TEST_FONTS_DIR}/src/text/Fonts)
set(sdf_fixtures ${PROJECT_SOURCE_DIR}/tests/fixtures/sdf)
add_custom_command(
  OUTPUT ${sdf_fonts}/DejaVuSans.sdffont
  COMMAND hosttool sdffont /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          ${sdf_fonts}/DejaVuSans.sdffont --size 36 --spread 4
  DEPENDS hosttool VERBATIM)
add_custom_command(
  OUTPUT ${sdf_fonts}/DroidSansFallbackFull.sdffont
  COMMAND hosttool sdffont /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
          ${sdf_fonts}/DroidSansFallbackFull.sdffont --size 36 --spread 4
          --chars ${sdf_fixtures}/cjk-chars.txt
  DEPENDS hosttool ${sdf_fixtures}/cjk-chars.txt VERBATIM)
add_custom_command(
  OUTPUT ${SDF_TEST_FONTS_DIR}/package/aa/catalog.json
  COMMAND ${CMAKE_COMMAND} -E copy ${sdf_fixtures}/TextSettings.sdfsettings ${sdf_fonts}/
  COMMAND hosttool bundles ${SDF_TEST_FONTS_DIR}/src ${SDF_TEST_FONTS_DIR}/package
  DEPENDS hosttool ${sdf_fonts}/DejaVuSans.sdffont ${sdf_fonts}/DroidSansFallbackFull.sdffont
          ${sdf_fixtures}/TextSettings.sdfsettings VERBATIM)
add_custom_target(sdf_test_fonts DEPENDS ${SDF_TEST_FONTS_DIR}/package/aa/catalog.json)

function(host_use_sdf_test_fonts target)
  add_dependencies(${target} sdf_test_fonts)
  # Called from other folders too, where this file's variables are not set.
  target_compile_definitions(${target} PRIVATE HOST_SDF_FONTS_DIR="${CMAKE_BINARY_DIR}/sdf-test-fonts")
endfunction()

foreach(suite engine_tests mapui_tests)
  if(TARGET ${suite})
    host_use_sdf_test_fonts(${suite})
  endif()
endforeach()

# The tool itself on bad input: a clear message and a non-zero exit.
add_test(NAME hosttool.sdffont.MissingFontExitsNonZero
  COMMAND hosttool sdffont ${CMAKE_CURRENT_BINARY_DIR}/no-such-font.ttf
          ${CMAKE_CURRENT_BINARY_DIR}/unwritten.sdffont --size 36 --spread 4)
set_tests_properties(hosttool.sdffont.MissingFontExitsNonZero PROPERTIES WILL_FAIL TRUE LABELS tools)
add_test(NAME hosttool.sdffont.BadSizeIsNamed
  COMMAND hosttool sdffont /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          ${CMAKE_CURRENT_BINARY_DIR}/unwritten.sdffont --size 0 --spread 4)
set_tests_properties(hosttool.sdffont.BadSizeIsNamed PROPERTIES LABELS tools
  PASS_REGULAR_EXPRESSION "hosttool sdffont: --size must be a whole number from 4 to 256, not '0'")
