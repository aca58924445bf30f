# The tests that start threads, which scripts/tsan builds with ThreadSanitizer
# and runs (DUPLEXION_TSAN): per test program, the files that hold them and
# the filter that picks them. Only these files are compiled into that build's
# test programs, so a thread test added to another file needs its file here.
#
# thread objects, locks and events
duplexion_thread_tests(test_classes FILES threads_test.cpp lists_test.cpp
  FILTER "ThreadsTest.*:CriticalSectionTest.*:EventTest.*:MultiReadExclusiveWriteTest.*:ThreadListTest.*")
# stock objects shared by DCs on several threads
duplexion_thread_tests(test_gdi FILES dc_test.cpp FILTER "Dc.StockObjects*")
# cross-thread messages, the clipboard, the window that hears folder changes
duplexion_thread_tests(test_win FILES messages_test.cpp misc_test.cpp shellentries_test.cpp
  FILTER "MessagesTest.*Worker*:MessagesTest.TheLoopWakesForAndRunsSynchronisedCalls:MiscTest.TheClipboardIsOpenToOneThreadAtATime:ShellChangeWindow.*")
# a worker painting a popup
duplexion_thread_tests(test_display FILES compose_test.cpp
  FILTER "ComposeTest.AWorkerMovesAndPaintsAPopup*:ComposeTest.AnimateWindowWithBlend*")
# the folder watcher thread and the shell's notification dispatcher
duplexion_thread_tests(test_shell FILES changenotify_test.cpp taskbar_test.cpp FILTER "ChangeNotify.*:TaskbarClass.*")
# apartments
duplexion_thread_tests(test_com FILES com_test.cpp FILTER "Apartments.*")
duplexion_thread_tests(test_vcl FILES graphics_test.cpp FILTER "CanvasTest.LockIsCountedAndExcludesOtherThreads")
# the image library's row bands and thread pool, Lab tables made on first use
duplexion_thread_tests(test_imaging_core FILES iebands_test.cpp iedrawing_test.cpp iethreadpool_test.cpp ielab_test.cpp
  FILTER "RowBands*:BandedRender*:BandedFastLinear*:ThreadPool*:ProcessorCount*:OpenClipboard.*:CIELabThreads.*")
# the I/O component's workers, the JPEG decoder's second part and a JPEG
# decode stopped from another thread
duplexion_thread_tests(test_imaging_io FILES ioattach_test.cpp ioc_test.cpp iothread_test.cpp jpegfilt_test.cpp
  jpegwork_test.cpp
  FILTER "Workers*:WorkerDispatch*:Component.*Asynchronous*:Component.WorkerNotifies*:Component.InstalledReaderServes*:Component.OwnBitmapNeverDefers:IOAttachAsync.*:JpegSplitDecode.*:JpegWork.AStopFromAnotherThread*")
# the PDF component working in the background, the readers and writers stopped
# by a wait with abort, the JPEG 2000 reader and its weighing stopped from
# another thread
duplexion_thread_tests(test_imaging_formats FILES pspdf_component_test.cpp callerstop_test.cpp iej2000_test.cpp
  j2kweigh_test.cpp
  FILTER "PSPDFComponent.Asynchronous*:CallerStop.AWaitWithAbort*:J2000Read.TheCallersFlag*:J2000Weigh.TheCallersFlag*")
# a layers or objects load stopped from another thread
duplexion_thread_tests(test_imaging_vector FILES vectorstop_test.cpp
  FILTER "VectorStop.TheCallersStopReachesThePicturesAnotherComponentLoads")
# the text control's paste while another thread holds the clipboard
duplexion_thread_tests(test_imaging_view FILES ietextc_test.cpp
  FILTER "TextControlTest.AClipboardThatCannotBeOpenedChangesNothing")
# resource strings loaded on a worker
duplexion_thread_tests(test_i18n FILES siresstr_test.cpp FILTER "ResourceStrings.AWorkerLoads*")
duplexion_thread_tests(test_shelllib FILES ShChangeNotifier_test.cpp ShThreadManager_test.cpp
  FILTER "CommonThread*:CommonShellExecuteThread*:ShellNotifyManager*")
duplexion_thread_tests(test_lookandfeel FILES controls_routines_test.cpp FILTER "CxRoutinesTest.ASystemControllerRelaysWakeUps*")
# the menu animation thread
duplexion_thread_tests(test_bars FILES dxBarAnimation_test.cpp FILTER "MenuAnimationTest.*")
# the viewer's load on a worker and the early decode of its command line
duplexion_thread_tests(test_app FILES MainLoad_test.cpp early_open_test.cpp FILTER "MainLoadTest.*:EarlyOpenTest.*")
