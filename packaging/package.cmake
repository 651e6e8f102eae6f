# The Debian packages (`cpack -G DEB` in the build folder, or `make package` at the top), one for
# each install component:
#   holventa               the programs, their manual pages, the README: what holquest and
#                          holintro link (ncursesw, the C and C++ libraries) and nothing more
#   holventa-printer-cups  the print spooler's module (libcups)
#   holventa-printer-pdf   the PDF printer's module (cairo, pango, the DejaVu font)
#   holventa-web           holweb, its page and manual page: the questionnaire in a web browser,
#                          which runs holquest and prints each visitor's pages with the PDF printer;
#                          its service (holweb@.service), the service's options for every
#                          instance (/etc/default/holweb, a conffile, every line commented out)
#                          and an nginx configuration to copy
#   holventa-lab           hollab and its manual page: the laboratory's program, which checks,
#                          stores (SQLite, PostgreSQL), exports and erases the personal data files
# holventa suggests the printers and does not recommend them: apt installs what a package
# recommends, which would bring back libcups, cairo, pango and the X libraries for a program whose
# default printer is a file. Each package carries its own copyright file (machine-readable, made
# from LICENSE) and changelog; the files are stripped; each package's Depends is worked out by
# dpkg-shlibdeps from its binaries.

# The copyright file in the machine-readable format, from LICENSE: its copyright line
# (HOLVENTA_COPYRIGHT) and its text as the licence's paragraph (an empty line becomes " .").
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
set(HOLVENTA_COPYRIGHT_FILE ${CMAKE_BINARY_DIR}/packaging/copyright)
file(WRITE ${HOLVENTA_COPYRIGHT_FILE}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: holventa
Upstream-Contact: ${HOLVENTA_PACKAGE_MAINTAINER}

Files: *
Copyright: ${HOLVENTA_COPYRIGHT}
License: Expat
${license_text}")

# The changelog and the manual pages, gzipped as Debian keeps them (-n: no name or time stamp in
# the file, so the same sources give the same bytes).
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped "")
foreach(source IN ITEMS packaging/changelog man/holquest.1 man/holintro.1 man/holweb.1
        man/hollab.1)
  get_filename_component(name ${source} NAME)
  if(source MATCHES "^packaging/")
    set(input ${CMAKE_BINARY_DIR}/${source})
  else()
    set(input ${CMAKE_SOURCE_DIR}/${source})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${input} > ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    DEPENDS ${input} VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
endforeach()
add_custom_target(holventa_gzipped_documents ALL DEPENDS ${gzipped})

set(HOLVENTA_PACKAGE_holventa programs)
set(HOLVENTA_PACKAGES holventa)
if(HOLVENTA_PRINTER_CUPS)
  list(APPEND HOLVENTA_PACKAGES holventa-printer-cups)
  set(HOLVENTA_PACKAGE_holventa-printer-cups printer_cups)
endif()
if(HOLVENTA_PRINTER_PDF)
  list(APPEND HOLVENTA_PACKAGES holventa-printer-pdf)
  set(HOLVENTA_PACKAGE_holventa-printer-pdf printer_pdf)
endif()
if(HOLVENTA_WEB)
  list(APPEND HOLVENTA_PACKAGES holventa-web)
  set(HOLVENTA_PACKAGE_holventa-web web)
endif()
if(HOLVENTA_LAB)
  list(APPEND HOLVENTA_PACKAGES holventa-lab)
  set(HOLVENTA_PACKAGE_holventa-lab lab)
endif()

install(TARGETS holquest holintro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${CMAKE_BINARY_DIR}/packaging/holquest.1.gz ${CMAKE_BINARY_DIR}/packaging/holintro.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
if(HOLVENTA_PRINTER_CUPS)
  install(TARGETS holventa_printer_cups LIBRARY DESTINATION ${HOLVENTA_MODULE_INSTALL_DIR}
    COMPONENT printer_cups)
endif()
if(HOLVENTA_PRINTER_PDF)
  install(TARGETS holventa_printer_pdf LIBRARY DESTINATION ${HOLVENTA_MODULE_INSTALL_DIR}
    COMPONENT printer_pdf)
endif()
if(HOLVENTA_WEB)
  install(TARGETS holweb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT web)
  install(FILES web/page/index.html web/page/page.css web/page/page.js web/page/delivery.js
    DESTINATION ${HOLVENTA_WEB_INSTALL_DIR} COMPONENT web)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/holweb.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT web)
  # A laboratory's setup: nginx in front of several instances, as an example to copy.
  install(FILES web/nginx-holweb.conf
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/holventa-web/examples COMPONENT web)
  # The service, where systemd looks for units: /lib/systemd/system beside a prefix of /usr (the
  # package; Debian 12 keeps its units there), PREFIX/lib/systemd/system under any other. The
  # prefix is the one of the install (cpack's or cmake --install's), known only then.
  install(CODE "
    string(REGEX REPLACE \"/usr/?$\" \"\" holventa_beside \"\${CMAKE_INSTALL_PREFIX}\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/web/holweb@.service\"
      DESTINATION \"\${holventa_beside}/lib/systemd/system\"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)" COMPONENT web)
  # The service's options for every instance (HOLWEB_OPTIONS, all commented out), where its unit
  # reads them: /etc/default/holweb beside a prefix of /usr, PREFIX/etc/default/holweb under any
  # other. In the package it is a conffile, so an operator's changes stay over an upgrade and a
  # removal (a purge removes it).
  install(CODE "
    string(REGEX REPLACE \"/usr/?$\" \"\" holventa_beside \"\${CMAKE_INSTALL_PREFIX}\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/holweb.default\"
      DESTINATION \"\${holventa_beside}/etc/default\" RENAME holweb
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)" COMPONENT web)
endif()
if(HOLVENTA_LAB)
  install(TARGETS hollab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lab)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/hollab.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT lab)
endif()
foreach(package IN LISTS HOLVENTA_PACKAGES)
  # The documentation folder of each package is its own (CMAKE_INSTALL_DOCDIR names the project's).
  install(FILES ${HOLVENTA_COPYRIGHT_FILE} ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${HOLVENTA_PACKAGE_${package}})
endforeach()

set(CPACK_PACKAGE_NAME holventa)
set(CPACK_PACKAGE_VENDOR HOLVENTA)
set(CPACK_PACKAGE_CONTACT "${HOLVENTA_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL "")
foreach(package IN LISTS HOLVENTA_PACKAGES)
  list(APPEND CPACK_COMPONENTS_ALL ${HOLVENTA_PACKAGE_${package}})
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HOLVENTA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS OFF)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME holventa)
# The paragraph of each Description, in lines as the control file keeps them; the first line is
# the summary.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "home-environment health questionnaire for the terminal
HOLVENTA asks about 120 questions on the user, the household, work, the house,
heating, moisture, activities, surroundings and habits on an 80x25 colour text
screen in the terminal, prints a summary report of the environmental problems
it finds, and leads the user through ordering a complete report by mail: an
order letter, a personal data file on drive A: and a disk label. holquest runs
the interview; holintro shows the introduction screens.

holquest prints to a file or a printer device; the print spooler and PDF
files need holventa-printer-cups and holventa-printer-pdf.")
set(suggests "")
foreach(package IN LISTS HOLVENTA_PACKAGES)
  if(NOT package MATCHES "^holventa(-web|-lab)?$")
    list(APPEND suggests ${package})
  endif()
endforeach()
list(JOIN suggests ", " CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS)

# A module runs on the holquest of its own release (the module interface, printer_module.h).
set(same_release "holventa (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PRINTER_CUPS_PACKAGE_NAME holventa-printer-cups)
set(CPACK_DEBIAN_PRINTER_CUPS_PACKAGE_DEPENDS "${same_release}")
set(CPACK_DEBIAN_PRINTER_CUPS_DESCRIPTION "HOLVENTA questionnaire: printing through the print spooler
The module of holquest that prints the summary report, the order letter and
the disk label through the system's print spooler (CUPS), one job for each
document: holquest --printer=cups or --printer=cups:QUEUE.")
set(CPACK_DEBIAN_PRINTER_PDF_PACKAGE_NAME holventa-printer-pdf)
# The font of the PDF printer, which no library names; dpkg-shlibdeps adds the rest.
set(CPACK_DEBIAN_PRINTER_PDF_PACKAGE_DEPENDS "${same_release}, fonts-dejavu-core")
set(CPACK_DEBIAN_PRINTER_PDF_DESCRIPTION "HOLVENTA questionnaire: printing into PDF files
The module of holquest that prints the summary report, the order letter and
the disk label as pages of a PDF file, through cairo and pango:
holquest --printer=pdf:FILE.")
# holweb runs the holquest of its release, whose sessions print into PDF files.
set(CPACK_DEBIAN_WEB_PACKAGE_NAME holventa-web)
set(CPACK_DEBIAN_WEB_PACKAGE_DEPENDS
  "${same_release}, holventa-printer-pdf (= ${PROJECT_VERSION}), fonts-dejavu-core")
# Its conffile, in the control archive as dpkg wants it (0644, as are the control files).
file(WRITE ${CMAKE_BINARY_DIR}/packaging/holventa-web/conffiles "/etc/default/holweb\n")
set(CPACK_DEBIAN_WEB_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/holventa-web/conffiles)
set(CPACK_DEBIAN_WEB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_WEB_DESCRIPTION "HOLVENTA questionnaire in a web browser
holweb serves the HOLVENTA interview to web browsers: each visitor gets an
interview of their own, run by holquest in a private folder, drawn on the page
as text that a screen reader can follow, with the printed pages (a PDF file)
and the personal data file to download.")
# hollab stands alone: it runs no holquest, and its libraries (SQLite, libpq) are worked out by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_LAB_PACKAGE_NAME holventa-lab)
set(CPACK_DEBIAN_LAB_DESCRIPTION "HOLVENTA questionnaire: the laboratory's program
hollab reads the personal data files that HOLVENTA's users send to the
laboratory (on a disk by mail, or as orders from holweb), checks each line
strictly, keeps every file once in the laboratory's store (an SQLite file, or
a PostgreSQL database for several holweb machines), shows a file field by
field, exports CSV or JSON Lines with a codebook, and erases a person's data.")
include(CPack)
