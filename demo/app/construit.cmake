# Turns the demonstration's sources into its files, in a session of its own:
# the analysis, the windows, the projects, then the data files filled by the
# generator program. Run by the build with KVFIX, KVHOST, KVDESSIN, SOURCES,
# SESSION and STAMP set.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/KvfixSession.cmake)
set(APP ${SESSION}/drive_c/KVDEMO)

# A project's description followed by the shared procedures and its own.
function(projet description out)
  file(READ ${SOURCES}/${description} text)
  string(APPEND text "sarbo\n")
  foreach(src ${ARGN})
    file(READ ${SOURCES}/${src} code)
    string(APPEND text "${code}")
  endforeach()
  string(APPEND text "endsarbo\n")
  file(WRITE ${SESSION}/${description}.txt "${text}")
  kvfix(project ${SESSION}/${description}.txt ${APP}/${out})
endfunction()

# The programs' folder is a drive of the session, so that the object server
# entered in its registration database is found by the same path in every
# process.
get_filename_component(BIN ${KVDESSIN} DIRECTORY)
kvfix(session ${SESSION} C=drive_c K=${BIN})
# French regional settings, which the masks and the amounts read, and the
# PDF printer the invoice goes to (its files in the session's spool).
file(APPEND ${SESSION}/drive_c/WINDOWS/WIN.INI "[intl]\r\nsDecimal=,\r\nsThousand=.\r\nsDate=/\r\niDate=1\r\n"
     "iCurrDigits=2\r\n[windows]\r\ndevice=Office,PDF,FILE:\r\n[devices]\r\nOffice=PDF,FILE:\r\n"
     "[PrinterPorts]\r\nOffice=PDF,FILE:,15,45\r\n")
file(MAKE_DIRECTORY ${APP})
kvfix(style ${SOURCES}/kv-sty.txt ${APP}/KV.STY)
file(COPY_FILE ${SOURCES}/logo.bmp ${APP}/LOGO.BMP)
kvfix(kvd ${SOURCES}/kvdemo.kvd ${APP}/KVDEMO.KVD)
# The VBX file the order window's spin button names (the VBX host has the
# control built in; the runtime only checks that the file is there).
file(WRITE ${APP}/SPIN.VBX "")
# The object server of the card's picture, and the picture object its OLE
# field loads.
execute_process(COMMAND ${KVDESSIN} -Register RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND ${KVDESSIN} -Objet ${SOURCES}/plan.txt ${APP}/PLAN.OLE PLAN RESULT_VARIABLE rc ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kvdessin: ${err}")
endif()
foreach(w genere gestion client commande liste listecde cdecli compta)
  string(TOUPPER ${w} W)
  kvfix(window ${SOURCES}/${w}.kvw ${APP}/${W}.KVW)
endforeach()
projet(genere.kvp GENERE.KVP outils.sbasm genere.sbasm)
projet(kvdemo.kvp KVDEMO.KVP outils.sbasm fiche.sbasm facture.sbasm commande.sbasm)
projet(compta.kvp COMPTA.KVP outils.sbasm compta.sbasm)

execute_process(COMMAND ${KVHOST} "C:\\KVDEMO\\GENERE.KVP" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${APP}/LIGNE.FIC)
  message(FATAL_ERROR "the data generator failed (${rc}): ${out}${err}")
endif()
file(WRITE ${STAMP} "")
