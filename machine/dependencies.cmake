# Libraries of the machine layer: libchafa (with glib) turns the graphics
# layer's pixels into terminal output for the presenter.
pkg_check_modules(TOV_CHAFA REQUIRED IMPORTED_TARGET chafa)
target_link_libraries(tov_machine PUBLIC PkgConfig::TOV_CHAFA)
