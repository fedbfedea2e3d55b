include(GoogleTest)

# Adds one GoogleTest executable per *_test.cpp under tests/<folder>, linked to the
# layer that folder tests. Qt-using layers get a main that creates a QApplication.
# LINKS: more libraries for the folder's tests; LABELS: ctest labels of its tests.
function(orvanta_add_test_folder folder layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS;LABELS")
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  file(GLOB helper_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${src} ${helper_sources})
    target_link_libraries(${target} PRIVATE ${layer} orvanta_test_support GTest::gtest GTest::gmock
                          ${arg_LINKS})
    if(layer STREQUAL "orvanta_core")
      target_link_libraries(${target} PRIVATE GTest::gtest_main)
    else()
      target_link_libraries(${target} PRIVATE orvanta_test_qtmain)
    endif()
    add_dependencies(${target} sample_recording)
    if(folder STREQUAL "cli")
      add_dependencies(${target} orvanta-cli)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${arg_LABELS}"
      DISCOVERY_MODE PRE_TEST)
  endforeach()
endfunction()
