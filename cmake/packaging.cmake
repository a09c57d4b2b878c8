# What `cmake --install` puts where, and the packages CPack makes of it: a .deb
# on Debian, a .zip for Windows from the cross build.
#
# POSIX: bin/varnok, share/man/man1/varnok.1, and in share/doc/varnok the
# README, the user guide and the example site, laid out as in the repository so
# that the links between them hold. Windows: varnok.exe at the top, beside it
# README.txt (docs/README.txt, the readme written for Windows users), the user
# guide and the man page as HTML in docs/ (Windows opens a .md file as plain
# text and has no man), and the example site; every text file with CR LF line
# ends.

set(VARNOK_SITE_DIR ${PROJECT_SOURCE_DIR}/examples/site)
# The site's inputs only: whatever an earlier run left in www/ stays behind; its
# .keep makes the empty output directory that a run needs.
file(GLOB VARNOK_SITE_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS ${VARNOK_SITE_DIR}/*)

if(WIN32)
  set(VARNOK_INSTALL_BINDIR .)
  set(VARNOK_INSTALL_DOCDIR .)
  set(VARNOK_DOC_FILES docs/README.txt)

  # Text files for Windows users get CR LF line ends, whatever the checkout has.
  set(crlf_dir ${PROJECT_BINARY_DIR}/crlf)
  set(crlf_sources)
  set(crlf_outputs)
  foreach(doc ${VARNOK_DOC_FILES})
    list(APPEND crlf_sources ${PROJECT_SOURCE_DIR}/${doc})
    list(APPEND crlf_outputs ${crlf_dir}/${doc})
  endforeach()
  foreach(path ${VARNOK_SITE_FILES})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    list(APPEND crlf_sources ${path})
    list(APPEND crlf_outputs ${crlf_dir}/${relative})
  endforeach()
  # "|" separates the files on the command line, where a ";" would end it.
  string(REPLACE ";" "|" crlf_files "${crlf_sources}")
  add_custom_command(OUTPUT ${crlf_outputs}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} -DTARGET_ROOT=${crlf_dir}
      -DFILES=${crlf_files} -P ${PROJECT_SOURCE_DIR}/cmake/crlf_copy.cmake
    DEPENDS ${crlf_sources} ${PROJECT_SOURCE_DIR}/cmake/crlf_copy.cmake
    COMMENT "Copying the readme and the example site with CR LF line ends"
    VERBATIM)

  # The guide by cmark-gfm (with its table extension), the man page by
  # mandoc, both from Debian's packages; zip_docs.py adds the heading ids that
  # neither gives and turns the links between the documents into links to
  # their names in the zip.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(VARNOK_CMARK_GFM cmark-gfm)
  find_program(VARNOK_MANDOC mandoc)
  if(NOT VARNOK_CMARK_GFM OR NOT VARNOK_MANDOC)
    message(FATAL_ERROR
      "The Windows zip's HTML docs need cmark-gfm and mandoc (apt-get install cmark-gfm mandoc)")
  endif()
  set(html_outputs ${crlf_dir}/docs/user-guide.html ${crlf_dir}/docs/varnok.1.html)
  add_custom_command(OUTPUT ${html_outputs}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/zip_docs.py
      --cmark-gfm ${VARNOK_CMARK_GFM} --mandoc ${VARNOK_MANDOC}
      --source-root ${PROJECT_SOURCE_DIR} --target-root ${crlf_dir}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${PROJECT_SOURCE_DIR}/docs/varnok.1
      ${PROJECT_SOURCE_DIR}/cmake/zip_docs.py
    COMMENT "Making the user guide and the man page as HTML for the Windows zip"
    VERBATIM)
  add_custom_target(varnok_crlf_docs ALL DEPENDS ${crlf_outputs} ${html_outputs})
  install(FILES ${crlf_dir}/docs/README.txt DESTINATION .)
  install(FILES ${html_outputs} DESTINATION docs)
  set(site_files)
  foreach(path ${VARNOK_SITE_FILES})
    get_filename_component(name ${path} NAME)
    list(APPEND site_files ${crlf_dir}/examples/site/${name})
  endforeach()
else()
  include(GNUInstallDirs)
  set(VARNOK_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(VARNOK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnok)
  set(site_files ${VARNOK_SITE_FILES})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/varnok.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VARNOK_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION ${VARNOK_INSTALL_DOCDIR}/docs)
endif()

install(TARGETS varnok RUNTIME DESTINATION ${VARNOK_INSTALL_BINDIR})
install(FILES ${site_files} DESTINATION ${VARNOK_INSTALL_DOCDIR}/examples/site)
install(FILES ${VARNOK_SITE_DIR}/www/.keep DESTINATION ${VARNOK_INSTALL_DOCDIR}/examples/site/www)

set(CPACK_PACKAGE_NAME varnok)
set(CPACK_PACKAGE_VENDOR "varnok maintainers")
set(CPACK_PACKAGE_CONTACT "varnok maintainers <maintainers@users.noreply.c-seed-176e171d.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "generates a library web server's HTML pages and completes its stylesheets")
set(CPACK_PACKAGE_DESCRIPTION
  "varnok makes the pages of a library's web server from page configuration files,
HTML templates and small text files, one page per language, and appends to the
server's stylesheets the required rules that they lack. Every output file is
written only when its content changed.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME varnok-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps computes Depends from the libraries the binary links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
