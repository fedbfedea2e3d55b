# Proves that CheckLayers.cmake refuses each kind of forbidden include: plants one at a
# time into a copy of the tree and expects the check to fail naming it, and the copy
# without plants to pass.
# Run as: cmake -DROOT_DIR=<repository> -DWIDGETS_DIR=<QtWidgets include folder>
#               -DWORK_DIR=<scratch folder> -P CheckLayersPlanted.cmake
cmake_minimum_required(VERSION 3.25)
set(check "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(top src live gui cli)
  file(COPY "${ROOT_DIR}/${top}" DESTINATION "${WORK_DIR}" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp"
       PATTERN "*.h.in")
endforeach()

function(run_check result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT_DIR=${WORK_DIR} -DWIDGETS_DIR=${WIDGETS_DIR} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

run_check(rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The unplanted tree fails the check:\n${out}")
endif()

# file | planted line | what the failure must say
set(plants
  "src/figure/Figure.h|#include <QWidget>|Qt Widgets header QWidget"
  "src/media/FrameSink.h|#include <QtWidgets/QLabel>|Qt Widgets header QtWidgets/QLabel"
  "src/plot3d/Camera3D.h|#include <QApplication>|Qt Widgets header QApplication"
  "src/render/DSADisplay.h|#include <qcustomplot.h>|QCustomPlot header qcustomplot.h"
  "gui/DSATab.h|#include <qcustomplot.h>|QCustomPlot header qcustomplot.h"
  "src/plot/DSAPanel.h|#include \"../render/DSADisplay.h\"|climbs with '..'"
  "cli/CliOptions.h|#include \"gui/MainWindow.h\"|the cli layer includes gui/MainWindow.h"
  "cli/CliOptions.h|#include <QWidget>|Qt Widgets header QWidget"
  "live/LiveAnimationClock.h|#include \"render/DSADisplay.h\"|the live layer includes render/DSADisplay.h"
  "src/spectral/EpochGrid.h|#include <QString>|the core includes QString")
foreach(plant ${plants})
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 rel)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  file(READ "${WORK_DIR}/${rel}" original)
  file(WRITE "${WORK_DIR}/${rel}" "${original}${line}\n")
  run_check(rc out)
  file(WRITE "${WORK_DIR}/${rel}" "${original}")
  if(rc EQUAL 0)
    message(FATAL_ERROR "The check passed with ${line} planted in ${rel}")
  endif()
  string(FIND "${out}" "${rel}: " at_file)
  string(FIND "${out}" "${expected}" at_reason)
  if(at_file EQUAL -1 OR at_reason EQUAL -1)
    message(FATAL_ERROR "The check failed on ${line} in ${rel} without saying '${expected}':\n${out}")
  endif()
endforeach()
list(LENGTH plants count)
message(STATUS "Each of ${count} planted includes was refused")
