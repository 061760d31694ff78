# Sources of the redo log objects and pages, built into the module.
target_sources(sorv PRIVATE
  ${CMAKE_SOURCE_DIR}/redolog/sorvquote.cpp
  ${CMAKE_SOURCE_DIR}/redolog/sorvrg.cpp
  ${CMAKE_SOURCE_DIR}/redolog/sorvrgge.cpp
  ${CMAKE_SOURCE_DIR}/redolog/sorvrm.cpp
  ${CMAKE_SOURCE_DIR}/redolog/sorvrmge.cpp
  ${CMAKE_SOURCE_DIR}/redolog/sorvrsend.cpp
)
