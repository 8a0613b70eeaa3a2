# zellbox_core: every source of the program but its entry point, with the JUCE modules compiled in once.
# Targets that link it (the app, the tests, the benchmarks) get JUCE's headers and settings without
# compiling the modules again.

file(GLOB_RECURSE ZELLBOX_CORE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/*.h")
list(REMOVE_ITEM ZELLBOX_CORE_SOURCES "${PROJECT_SOURCE_DIR}/src/app/Main.cpp")

add_library(zellbox_core STATIC ${ZELLBOX_CORE_SOURCES})

target_include_directories(zellbox_core PUBLIC "${PROJECT_SOURCE_DIR}/src")

# Shared memory segments are marked for removal as soon as they are attached (src/platform/ReleasedSharedMemory.cpp),
# so that a killed program leaves none of JUCE's window images behind.
target_link_options(zellbox_core INTERFACE "LINKER:--wrap=shmat")

target_link_libraries(zellbox_core
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_warning_flags
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::ZB_CODECS
        PkgConfig::ZB_FLUIDSYNTH
        PkgConfig::ZB_RUBBERBAND
        PkgConfig::ZB_AUBIO
        PkgConfig::ZB_ALSA
        PkgConfig::ZB_X11
        Threads::Threads
        ${CMAKE_DL_LIBS}
        rt)

# aubio and FluidSynth, with the libraries they pull in (about 140 and 60), cost about 80 and 20 ms before main():
# the transient search and the first synthesiser open them when they first run, so their packages give the build
# headers and flags only.
set_target_properties(PkgConfig::ZB_FLUIDSYNTH PkgConfig::ZB_AUBIO PROPERTIES INTERFACE_LINK_LIBRARIES ""
                                                                             INTERFACE_LINK_OPTIONS "")

# The framework opens libcurl when the first download starts rather than at every start of the program: libcurl and
# the thirty libraries it pulls in cost about 15 ms before main() otherwise. Only the module's network code reads the
# switch, so the one source that holds it is told, and nothing else is rebuilt for it.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" TARGET_DIRECTORY zellbox_core
    PROPERTIES COMPILE_OPTIONS "-UJUCE_LOAD_CURL_SYMBOLS_LAZILY;-DJUCE_LOAD_CURL_SYMBOLS_LAZILY=1")

target_compile_definitions(zellbox_core
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="Zellbox"
        JUCE_ALSA=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_ARA=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_LAME_AUDIO_FORMAT=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        ZELLBOX_VERSION="${PROJECT_VERSION}")

# Hand the modules' include paths and definitions on to whoever links the library.
target_include_directories(zellbox_core INTERFACE $<TARGET_PROPERTY:zellbox_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(zellbox_core INTERFACE $<TARGET_PROPERTY:zellbox_core,COMPILE_DEFINITIONS>)
