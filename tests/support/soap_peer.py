# The depository's web service as the tests need it: the seven operations over a folder, on
# 127.0.0.1 over HTTPS, written with spyne (document/literal SOAP 1.1).
#
# Folder layout: out/ the packages offered for download, in/ the uploads once reassembled,
# states.json order states by RegNo, rests.xml the rests answer, journal.jsonl one line per
# call, mode.json (optional) a failure to inject, read on every request:
#   {"mode": "error" | "http500" | "fault" | "malformed" | "stall",
#    "op": "<operation>" (optional: only this one), "part": <n> (optional: only this part),
#    "code": <errorCode>, "text": <errorDesc>, "seconds": <stall>}
# Every Sign is checked with `openssl cms -verify` against the sign string in Windows-1251
# when a GOST openssl configuration and a root are given; a bad one answers errorCode 13.
# Usage: soap_peer.py <port> <folder> <cert> <key> [<gost.cnf> <root.pem>]
import base64, io, json, os, re, socketserver, ssl, subprocess, sys, tempfile, threading, time, uuid
from wsgiref.simple_server import WSGIServer, WSGIRequestHandler, make_server

from spyne import Application, ComplexModel, Integer, ServiceBase, Unicode, rpc
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

TNS = 'http://wstiver.depo.local/'
port, folder, cert, key = sys.argv[1:5]
gost_conf, root_pem = (sys.argv[5], sys.argv[6]) if len(sys.argv) > 6 else ('', '')
lock = threading.Lock()
transfers = {}


def path(*parts):
    return os.path.join(folder, *parts)


def journal(entry):
    with lock, open(path('journal.jsonl'), 'a') as f:
        f.write(json.dumps(entry, ensure_ascii=False) + '\n')


def sign_ok(values, sign):
    if not gost_conf:
        return True
    with tempfile.TemporaryDirectory() as tmp:
        data, sig = os.path.join(tmp, 'data'), os.path.join(tmp, 'sig')
        with open(data, 'wb') as f:
            f.write(','.join(str(v) for v in values).encode('cp1251'))
        try:
            raw = base64.b64decode(sign or '', validate=True)
        except ValueError:
            return False
        with open(sig, 'wb') as f:
            f.write(raw)
        env = dict(os.environ, OPENSSL_CONF=gost_conf)
        run = subprocess.run(['openssl', 'cms', '-verify', '-binary', '-inform', 'DER', '-in', sig,
                              '-content', data, '-CAfile', root_pem, '-out', os.devnull],
                             env=env, capture_output=True)
        return run.returncode == 0


def gost_hash(file):
    env = dict(os.environ, OPENSSL_CONF=gost_conf)
    out = subprocess.run(['openssl', 'dgst', '-md_gost12_256', '-binary', file], env=env,
                         capture_output=True, check=True).stdout
    return out.hex().upper()


def part_lengths(size, count):
    if count <= 0:
        return []
    length = size // count
    return [length] * (count - 1) + [size - length * (count - 1)]


def model(name, fields):
    return type(name, (ComplexModel,), {
        '__namespace__': TNS,
        '_type_info': [(f, Unicode) for f in fields] + [('errorCode', Integer),
                                                          ('errorDesc', Unicode)]})


orderState = model('orderState', ['orderState'])
packageIdList = model('packageIdList', ['packageIdList'])
package = model('package', ['packageBody'])
rests = model('rests', ['rests'])
outObj = model('outObj', [])
transferIn = model('transferIn', ['packageId'])

BAD_SIGN = dict(errorCode=13, errorDesc='Неверная подпись')


def checked(op, values, sign, extra=None):
    ok = sign_ok(values, sign)
    entry = {'op': op, 'values': [str(v) for v in values], 'sign_ok': ok}
    entry.update(extra or {})
    journal(entry)
    return ok


class Wst(ServiceBase):
    @rpc(Unicode, Unicode, Unicode, Unicode, Unicode, Unicode, Unicode, _returns=rests)
    def GetRests(ctx, PersonCode, DepositCode, SearchPersonCode, AccountCode, SectionCode,
                 SecurityCode, Sign):
        if not checked('GetRests', [PersonCode, DepositCode, SearchPersonCode, AccountCode,
                                    SectionCode, SecurityCode], Sign):
            return rests(**BAD_SIGN)
        with open(path('rests.xml'), encoding='utf-8') as f:
            return rests(rests=f.read(), errorCode=0)

    @rpc(Unicode, Unicode, Unicode, Unicode, _returns=orderState)
    def GetOrderState(ctx, PersonCode, DepositCode, RegNo, Sign):
        if not checked('GetOrderState', [PersonCode, DepositCode, RegNo], Sign):
            return orderState(**BAD_SIGN)
        states = {}
        if os.path.exists(path('states.json')):
            with open(path('states.json'), encoding='utf-8') as f:
                states = json.load(f)
        if RegNo not in states:
            return orderState(errorCode=200, errorDesc='Поручение не найдено')
        return orderState(orderState=states[RegNo], errorCode=0)

    @rpc(Unicode, Unicode, Unicode, _returns=packageIdList)
    def GetPackageList(ctx, PersonCode, Date, Sign):
        if not checked('GetPackageList', [PersonCode, Date], Sign):
            return packageIdList(**BAD_SIGN)
        items = []
        for name in sorted(os.listdir(path('out'))):
            file = path('out', name)
            items.append('<package><id>%s</id><name>%s</name><size>%d</size><hash>%s</hash>'
                         '</package>' % (name, name, os.path.getsize(file), gost_hash(file)))
        return packageIdList(packageIdList='<packages>%s</packages>' % ''.join(items),
                             errorCode=0)

    @rpc(Unicode, Unicode, Integer, Integer, Unicode, _returns=package)
    def GetPackage(ctx, PersonCode, PackageId, PartNumber, PartsQuantity, Sign):
        if not checked('GetPackage', [PersonCode, PackageId, PartNumber, PartsQuantity], Sign,
                       {'part': PartNumber, 'parts': PartsQuantity}):
            return package(**BAD_SIGN)
        file = path('out', os.path.basename(PackageId or ''))
        if not os.path.isfile(file) or not 1 <= PartNumber <= PartsQuantity:
            return package(errorCode=404, errorDesc='Пакет не найден')
        with open(file, 'rb') as f:
            data = f.read()
        lengths = part_lengths(len(data), PartsQuantity)
        start = sum(lengths[:PartNumber - 1])
        body = data[start:start + lengths[PartNumber - 1]]
        return package(packageBody=base64.b64encode(body).decode(), errorCode=0)

    @rpc(Unicode, Unicode, Unicode, _returns=transferIn)
    def InitTransferIn(ctx, PersonCode, PackageFileName, Sign):
        if not checked('InitTransferIn', [PersonCode, PackageFileName], Sign):
            return transferIn(**BAD_SIGN)
        package_id = uuid.uuid4().hex
        with lock:
            transfers[package_id] = {'name': os.path.basename(PackageFileName), 'parts': {},
                                     'count': None}
        return transferIn(packageId=package_id, errorCode=0)

    @rpc(Unicode, Unicode, Integer, Integer, Unicode, Unicode, _returns=outObj)
    def PutPackage(ctx, PersonCode, PackageId, PartNumber, PartsQuantity, Sign, PackageBody):
        body = base64.b64decode(PackageBody or '')
        if not checked('PutPackage', [PersonCode, PackageId, PartNumber, PartsQuantity], Sign,
                       {'part': PartNumber, 'parts': PartsQuantity, 'length': len(body)}):
            return outObj(**BAD_SIGN)
        with lock:
            transfer = transfers.get(PackageId)
            if transfer is None:
                return outObj(errorCode=404, errorDesc='Передача не начата')
            transfer['count'] = PartsQuantity
            transfer['parts'][PartNumber] = body
        return outObj(errorCode=0)

    @rpc(Unicode, Unicode, Unicode, _returns=outObj)
    def GetTransferResult(ctx, PersonCode, PackageId, Sign):
        if not checked('GetTransferResult', [PersonCode, PackageId], Sign):
            return outObj(**BAD_SIGN)
        with lock:
            transfer = transfers.pop(PackageId, None)
        if transfer is None:
            return outObj(errorCode=404, errorDesc='Передача не начата')
        count = transfer['count'] or 0
        if sorted(transfer['parts']) != list(range(1, count + 1)):
            return outObj(errorCode=3, errorDesc='Пакет получен не полностью')
        target = path('in', transfer['name'])
        with open(target + '.part', 'wb') as f:
            for number in range(1, count + 1):
                f.write(transfer['parts'][number])
        os.replace(target + '.part', target)
        return outObj(errorCode=0)


soap = WsgiApplication(Application([Wst], tns=TNS, name='WstService',
                                   in_protocol=Soap11(validator='lxml'),
                                   out_protocol=Soap11()))


def read_mode():
    try:
        with open(path('mode.json'), encoding='utf-8') as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def envelope(inner):
    return ('<?xml version="1.0" encoding="UTF-8"?><soap:Envelope '
            'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>%s</soap:Body>'
            '</soap:Envelope>' % inner).encode()


def injected(mode, op, respond):
    kind = mode.get('mode')
    if kind == 'stall':
        time.sleep(mode.get('seconds', 30))
    if kind in ('http500', 'stall'):
        respond('500 Internal Server Error', [('Content-Type', 'text/plain')])
        return [b'internal error']
    if kind == 'fault':
        respond('500 Internal Server Error', [('Content-Type', 'text/xml; charset=utf-8')])
        return [envelope('<soap:Fault><faultcode>soap:Server</faultcode><faultstring>%s'
                         '</faultstring></soap:Fault>' % mode.get('text', 'Server failure'))]
    if kind == 'malformed':
        respond('200 OK', [('Content-Type', 'text/xml; charset=utf-8')])
        return [b'<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org'
                b'/soap/envelope/"><soap:Body><%sResponse>' % op.encode()]
    respond('200 OK', [('Content-Type', 'text/xml; charset=utf-8')])
    return [envelope('<tns:{0}Response xmlns:tns="{1}"><tns:{0}Result><tns:errorCode>{2}'
                     '</tns:errorCode><tns:errorDesc>{3}</tns:errorDesc></tns:{0}Result>'
                     '</tns:{0}Response>'.format(op, TNS, mode.get('code', 1),
                                                 mode.get('text', '')))]


def application(environ, respond):
    length = int(environ.get('CONTENT_LENGTH') or 0)
    body = environ['wsgi.input'].read(length)
    environ['wsgi.input'] = io.BytesIO(body)
    mode = read_mode()
    if mode:
        text = body.decode('utf-8', 'replace')
        found = re.search(r'<(?:\w+:)?Body[^>]*>\s*<(?:\w+:)?(\w+)', text)
        op = found.group(1) if found else ''
        part = re.search(r'<(?:\w+:)?PartNumber>(\d+)<', text)
        if (mode.get('op') in (None, op)
                and mode.get('part') in (None, int(part.group(1)) if part else None)):
            journal({'op': op, 'injected': mode.get('mode')})
            return injected(mode, op, respond)
    return soap(environ, respond)


class Server(socketserver.ThreadingMixIn, WSGIServer):
    daemon_threads = True


class Quiet(WSGIRequestHandler):
    def log_message(self, *args):
        pass


for sub in ('out', 'in'):
    os.makedirs(path(sub), exist_ok=True)
server = make_server('127.0.0.1', int(port), application, server_class=Server,
                     handler_class=Quiet)
# A certificate '-' serves plain HTTP: an unauthenticated service, for the clients' refusals.
if cert != '-':
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
print('ready', flush=True)
server.serve_forever()
