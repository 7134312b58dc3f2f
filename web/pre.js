// Runs before the game's module starts (emcc --pre-js): the page's address
// becomes the command line, and the player's files are read back from
// IndexedDB before main() begins.
//
//   ?playback=best:1   watch the best game (any place 1 to 10)
//   ?volume=50         the music's volume for this visit
//   ?norecord          keep no recording of this visit's games
//   ?setup             setup (the page's Setup button)
//   ?games             the list of kept games
var Module = typeof Module !== 'undefined' ? Module : {};

(function() {
  var args = [];
  var query = new URLSearchParams(window.location.search);
  if (query.has('playback')) args.push('--playback', query.get('playback'));
  if (query.has('volume')) args.push('--volume', query.get('volume'));
  if (query.has('norecord')) args.push('--no-record');
  if (query.has('setup')) args.push('--setup');
  if (query.has('games')) args.push('--games');
  Module['arguments'] = args;
})();

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  // The settings (~/.config/morvelin), the recordings and the best table
  // (~/.local/share/morvelin) live below the home folder, kept in IndexedDB.
  var home = '/home/web_user';
  FS.mount(IDBFS, {}, home);
  addRunDependency('morvelin-saved-files');
  FS.syncfs(true, function(error) {
    if (error) console.error('morvelin: the saved files could not be read: ' + error);
    removeRunDependency('morvelin-saved-files');
  });
});
