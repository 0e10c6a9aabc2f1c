# The bundled picture loader, tovload: a library of its stages (decoding,
# fitting, colour choice, planes, machine output), which the tests link, and
# the program. It is built into the build directory's root beside tov.
pkg_check_modules(TOV_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TOV_PNG REQUIRED IMPORTED_TARGET libpng)
find_package(GIF REQUIRED)

file(GLOB TOV_LOADER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/loader/*.cc)
list(REMOVE_ITEM TOV_LOADER_SOURCES ${CMAKE_SOURCE_DIR}/loader/main.cc)
add_library(tov_loader STATIC ${TOV_LOADER_SOURCES})
target_include_directories(tov_loader PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tov_loader PUBLIC tov_machine PkgConfig::TOV_JPEG PkgConfig::TOV_PNG GIF::GIF)

add_executable(tovload ${CMAKE_SOURCE_DIR}/loader/main.cc)
target_link_libraries(tovload PRIVATE tov_loader)
set_target_properties(tovload PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The loader's test programs are made by the test build, after this file:
# they get the loader's library (and the built program) once every target
# exists.
function(tov_loader_test_links)
  if(TARGET loader_test)
    target_link_libraries(loader_test PRIVATE tov_loader)
    add_dependencies(loader_test tovload)
  endif()
  if(TARGET jpeg_bands_test)
    target_link_libraries(jpeg_bands_test PRIVATE tov_loader)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tov_loader_test_links)
