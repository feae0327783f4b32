// Linked into the suites built for node: the C getenv() sees emscripten's
// own small environment, not the process's, so gtest's sharding variables
// (set by ctest) and its other settings are copied over before main runs.
// Plain old JavaScript: emscripten's optimizer reads this file too.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) {
    if (name.indexOf('GTEST_') === 0) ENV[name] = process.env[name];
  }
});
