# Sources of the backup objects, job records, wizard pages and script writer, built into the module.
target_sources(sorv PRIVATE
  ${CMAKE_SOURCE_DIR}/backup/sorvjob.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvobject.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtsentry.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtablespace.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvdatabase.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvdatafile.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvpicture.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtsw1.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtsw2.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtsw4.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvtsw5.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvdestinationcheck.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvscriptvalue.cpp
  ${CMAKE_SOURCE_DIR}/backup/sorvscript.cpp
)
