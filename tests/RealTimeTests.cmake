# Tests that measure real time against a JACK server run alone: with every core busy the dummy back end, which
# paces itself with the system's timers, falls behind the wall clock and the timing checks would measure the load.
# The program's start-up test is one of them: its program plays through the server when one answers.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^Jack" OR test STREQUAL "ProgramLifecycle.StartsInOrderWithTheSplashFirstAndEndsCleanlyWhenItsWindowCloses")
        set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()

# Tests that start the interactive program take turns: every start of one executable meets the others through its
# single-instance channel, so two such tests at once would hand their files to each other. The start-up log tests
# share one log file with the program.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^(HandOverBetweenProcesses|CrashReportProgram|FreezeWatchProgram|StartupLogProgram|StartupLog|MainWindowProgram)\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK zellbox_instance)
    endif()
endforeach()

# The keyboard focus and the list of windows belong to the whole test display, and any test's window may take the
# focus or show beside the program's: tests that check where the focus goes or count the windows run alone.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^(DockingRootWindowsTest\\.TheDockedRollTakesTheKeyboardFocus|HandOverBetweenProcesses\\.TwoStartsCloseTogetherGiveOneWindowAndOneFileList)$")
        set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()

# The plugin-scan tests share the data folder's Temp, where each checks that no result file is left.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^PluginScannerTest\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK zellscan)
    endif()
endforeach()

# The other tests that use the JACK server take its lock inside the test; as a resource of their own they also wait
# for each other outside their time limit, however many of them CTest has ready at once.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^(KeptTakesProgram|PluginTroubleProgram|ChordButtonProgram|RiffmillHeaderProgram|TimelinePaintProgramFixture|DeviceHub|DeviceProbe)\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK zellbox_jack)
    endif()
endforeach()

# The guitar editor's program test records a 16-bar loop and then the bass editor's line through the real device:
# two minutes on a quiet machine, so it gets more than the usual limit.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^JackGuitarPatternEditorProgram\\.")
        set_tests_properties("${test}" PROPERTIES TIMEOUT 480)
    endif()
endforeach()
