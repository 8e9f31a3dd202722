# The built-in image codec stands on libvips; its pages go through the small PDF writer.
pkg_check_modules(TALVORIN_VIPS REQUIRED IMPORTED_TARGET vips)
target_link_libraries(talvorin_engine PRIVATE PkgConfig::TALVORIN_VIPS talvorin_pdfwrite)
# Settings files are read with libinih.
pkg_check_modules(TALVORIN_INIH REQUIRED IMPORTED_TARGET inih)
target_link_libraries(talvorin_engine PRIVATE PkgConfig::TALVORIN_INIH)
