# Tests that measure real time against a JACK server run alone: with every core busy the dummy back end, which
# paces itself with the system's timers, falls behind the wall clock and the timing checks would measure the load.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^Jack")
        set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()

# Tests that start the interactive program take turns: every start of one executable meets the others through its
# single-instance channel, so two such tests at once would hand their files to each other.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^(HandOverBetweenProcesses|CrashReportProgram|FreezeWatchProgram|MainWindowProgram)\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK zellbox_instance)
    endif()
endforeach()

# The keyboard focus belongs to the whole test display, and any test's window may take it: tests that check where
# it goes run alone.
foreach(test IN LISTS zellbox_tests_TESTS)
    if(test MATCHES "^DockingRootWindowsTest\\.TheDockedRollTakesTheKeyboardFocus$")
        set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
