# Sources of the backup objects, job records, wizard pages and script writer, built into the module.
target_sources(sorv PRIVATE
  ${CMAKE_SOURCE_DIR}/backup/sorvjob.cpp
)
