// Files the page fetches for the app before it starts, while the app's own files load:
//
//   config.json    beside index.html, the site's settings (the bucket); put at /page/config.json.
//                  A site without one (HTTP 404) has the defaults.
//   ?resources=    the address of a resources package (a tar archive, ustar), relative to the
//                  page or absolute on the page's own origin; its files are put under
//                  /page/resources/ and the app reads them in place of the bundled ones.
//
// Both are data only: the package's bytes become files and nothing of it is run. A package of
// another origin is refused, so a link can show only what the site itself serves. A package is
// read whole and checked before the first file is written: a damaged one leaves nothing behind.
// What went wrong is left, one sentence each, in Module.vitrinePageNotes.config and .resources
// for the app to log with its own lines (web_backends.cpp); a package that was used leaves its
// file count in .resourcesFiles.
(function () {
  var kResourcesFolder = '/page/resources';
  var kMaxPackageBytes = 512 * 1024 * 1024;
  var kMaxEntries = 20000;
  var notes = { config: '', resources: '', resourcesAddress: '', resourcesFiles: 0 };
  Module['vitrinePageNotes'] = notes;

  function fetchBytes(address) {
    return fetch(address, { cache: 'no-cache', credentials: 'same-origin' }).then(function (answer) {
      if (!answer.ok) return { status: answer.status };
      return answer.arrayBuffer().then(function (body) { return { status: answer.status, bytes: new Uint8Array(body) }; });
    }, function (e) {
      return { status: 0, error: String(e && e.message || e) };
    });
  }

  function text(bytes, start, length) {
    var end = start;
    while (end < start + length && bytes[end] !== 0) ++end;
    var out = '';
    for (var i = start; i < end; ++i) out += String.fromCharCode(bytes[i]);
    return out;
  }

  function octal(bytes, start, length) {
    var digits = text(bytes, start, length).trim();
    return /^[0-7]+$/.test(digits) ? parseInt(digits, 8) : -1;
  }

  function quote(name) {
    return '"' + name.replace(/[^\x20-\x7e]/g, '?').slice(0, 200) + '"';
  }

  // The files of a ustar archive as [{ name, bytes }] with names relative to its root, or a
  // string saying what is wrong with it (the first fault; the entry by number and name).
  function readPackage(bytes) {
    var files = [];
    var seen = Object.create(null);
    for (var offset = 0, entry = 1; ; ++entry) {
      if (offset + 512 > bytes.length) return 'it ends inside the header of entry ' + entry + ' (byte ' + offset + ')';
      var empty = true;
      for (var i = offset; i < offset + 512 && empty; ++i) empty = bytes[i] === 0;
      if (empty) break;  // the end-of-archive block
      if (entry > kMaxEntries) return 'it holds more than ' + kMaxEntries + ' entries';
      var sum = 0;
      for (var j = offset; j < offset + 512; ++j) sum += j >= offset + 148 && j < offset + 156 ? 32 : bytes[j];
      if (octal(bytes, offset + 148, 8) !== sum)
        return 'entry ' + entry + ' (byte ' + offset + ') is not a tar header (its checksum does not match)';
      var prefix = text(bytes, offset + 345, 155);
      var name = (prefix ? prefix + '/' : '') + text(bytes, offset + 0, 100);
      var type = String.fromCharCode(bytes[offset + 156] || 48);
      var size = octal(bytes, offset + 124, 12);
      if (size < 0) return 'entry ' + entry + ' ' + quote(name) + ' has no readable size';
      var start = offset + 512;
      if (start + size > bytes.length) return 'it ends inside entry ' + entry + ' ' + quote(name) + ' (' + size + ' bytes)';
      offset = start + Math.ceil(size / 512) * 512;
      var segments = [];
      var parts = name.split('/');
      for (var k = 0; k < parts.length; ++k) {
        var part = parts[k];
        if (part === '' || part === '.') continue;
        if (part === '..' || part.indexOf('\\') >= 0) return 'entry ' + entry + ' ' + quote(name) + ' names a place outside the package';
        segments.push(part);
      }
      if (name.charAt(0) === '/') return 'entry ' + entry + ' ' + quote(name) + ' names a place outside the package';
      if (type === '5') continue;  // a folder: made with the files in it
      if (type !== '0') return 'entry ' + entry + ' ' + quote(name) + ' is not a plain file or folder (type ' + quote(type) + ')';
      if (!segments.length) return 'entry ' + entry + ' ' + quote(name) + ' has no name';
      var path = segments.join('/');
      if (seen[path]) return 'entry ' + entry + ' ' + quote(name) + ' is in it twice';
      seen[path] = true;
      files.push({ name: path, bytes: bytes.subarray(start, start + size), entry: entry });
    }
    if (!files.length) return 'it holds no files';
    // No file may also be a folder of another ("a" and "a/b"): it could not be unpacked whole.
    for (var f = 0; f < files.length; ++f) {
      var at = files[f].name.split('/');
      for (var n = 1; n < at.length; ++n)
        if (seen[at.slice(0, n).join('/')])
          return 'entry ' + files[f].entry + ' ' + quote(files[f].name) + ' lies in ' + quote(at.slice(0, n).join('/')) + ', which is a file';
    }
    return files;
  }

  var config = fetchBytes('config.json');
  var resources = null;
  var given = new URLSearchParams(location.search).get('resources');
  if (given) {
    var address = null;
    try { address = new URL(given, document.baseURI); } catch (e) {}
    notes.resourcesAddress = address ? address.href : given;
    if (!address) notes.resources = 'is not an address';
    else if (address.origin !== location.origin) notes.resources = 'is refused: it is not on the origin of this page (' + location.origin + ')';
    else resources = fetchBytes(address.href);
  }

  function put(path, bytes) {
    var folder = path.slice(0, path.lastIndexOf('/'));
    if (folder) FS.mkdirTree(folder);
    FS.writeFile(path, bytes);
  }

  function settle(configAnswer, resourcesAnswer) {
    FS.mkdirTree('/page');
    if (configAnswer.bytes) put('/page/config.json', configAnswer.bytes);
    else if (configAnswer.status !== 404)
      notes.config = configAnswer.status ? 'could not be read (HTTP ' + configAnswer.status + ')' : 'could not be read (' + configAnswer.error + ')';
    if (!resourcesAnswer) return;
    if (!resourcesAnswer.bytes) {
      notes.resources = resourcesAnswer.status ? 'could not be read (HTTP ' + resourcesAnswer.status + ')' : 'could not be read (' + resourcesAnswer.error + ')';
      return;
    }
    if (resourcesAnswer.bytes.length > kMaxPackageBytes) {
      notes.resources = 'is larger than ' + kMaxPackageBytes + ' bytes';
      return;
    }
    var files = readPackage(resourcesAnswer.bytes);
    if (typeof files === 'string') {
      notes.resources = 'is damaged: ' + files;
      return;
    }
    for (var i = 0; i < files.length; ++i) put(kResourcesFolder + '/' + files[i].name, files[i].bytes);
    notes.resourcesFiles = files.length;
  }

  var all = Promise.all([config, resources]);
  Module['preRun'] = [].concat(Module['preRun'] || [], [function () {
    addRunDependency('vitrine-page-files');
    all.then(function (answers) {
      try {
        settle(answers[0], answers[1]);
      } catch (e) {
        notes.resources = notes.resources || 'could not be unpacked (' + String(e && e.message || e) + ')';
      }
      removeRunDependency('vitrine-page-files');
    });
  }]);
})();
