// The page side of the host bridge, injected into the main frame before any page
// script runs. It runs inside the same function scope as qwebchannel.js, so the
// channel library is not visible to the page; the page sees only window.corvane:
//
//   window.corvane.invoke(name, args) -> Promise<result>  (rejects with a message string)
//   window.corvane.listen(event, handler) -> Promise<unlisten>  (handler gets { event, payload })
'use strict';
if (!window.corvane) {
  var pending = new Map();
  var listeners = new Map();
  var nextCallId = 1;
  var nextListenerId = 1;
  var bridge = null;
  var queue = [];

  var deliverEvent = function (name, payloadJson) {
    var handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) return;
    var payload = null;
    try {
      payload = JSON.parse(payloadJson);
    } catch (e) {
      console.error('[host] event ' + name + ' carried invalid JSON');
      return;
    }
    Array.from(handlers.values()).forEach(function (handler) {
      try {
        handler({ event: name, payload: payload });
      } catch (e) {
        console.error('[host] listener for ' + name + ' failed', e);
      }
    });
  };

  var deliverReply = function (id, ok, payload) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) {
      call.reject(String(payload));
      return;
    }
    try {
      call.resolve(JSON.parse(payload));
    } catch (e) {
      call.reject('the host sent an unreadable reply');
    }
  };

  // The transport normally exists when this script runs; if it is late, wait
  // for it a while, and then fail the waiting calls instead of leaving them hanging.
  var connectDeadline = Date.now() + 10000;
  var connect = function () {
    var transport = window.qt && window.qt.webChannelTransport;
    if (!transport) {
      if (Date.now() < connectDeadline) {
        setTimeout(connect, 5);
        return;
      }
      var stranded = queue;
      queue = [];
      stranded.forEach(function (send) { send(); });
      return;
    }
    new QWebChannel(transport, function (channel) {
      bridge = channel.objects.corvane;
      bridge.reply.connect(deliverReply);
      bridge.hostEvent.connect(deliverEvent);
      var waiting = queue;
      queue = [];
      waiting.forEach(function (send) { send(); });
    });
  };
  connect();

  var invoke = function (name, args) {
    return new Promise(function (resolve, reject) {
      if (typeof name !== 'string' || name === '') {
        reject('a command name is required');
        return;
      }
      if (args === undefined) args = {};
      if (args === null || typeof args !== 'object' || Array.isArray(args)) {
        reject('the arguments of "' + name + '" must be one object');
        return;
      }
      var argsJson;
      try {
        argsJson = JSON.stringify(args);
      } catch (e) {
        reject('the arguments of "' + name + '" cannot be sent: ' + (e && e.message ? e.message : String(e)));
        return;
      }
      var id = String(nextCallId++);
      pending.set(id, { resolve: resolve, reject: reject });
      var send = function () {
        if (bridge) {
          bridge.invoke(id, name, argsJson);
        } else {
          pending.delete(id);
          reject('the desktop host bridge is not connected');
        }
      };
      if (bridge || Date.now() >= connectDeadline) send();
      else queue.push(send);
    });
  };

  var listen = function (event, handler) {
    if (typeof event !== 'string' || typeof handler !== 'function') {
      return Promise.reject('listen needs an event name and a handler function');
    }
    var handlers = listeners.get(event);
    if (!handlers) {
      handlers = new Map();
      listeners.set(event, handlers);
    }
    var listenerId = nextListenerId++;
    handlers.set(listenerId, handler);
    var unlisten = function () {
      var current = listeners.get(event);
      if (current) current.delete(listenerId);
    };
    return Promise.resolve(unlisten);
  };

  Object.defineProperty(window, 'corvane', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
