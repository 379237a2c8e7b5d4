-- The workstation's requests to the depository, filed as documents of type FILES: the state of
-- the orders accepted for execution (request.xml, descriptor 208) and the certificates of the
-- transit participants (cert_request.xml, descriptor 209). Only the program files them: the
-- descriptors are not active, so the new-document dialog does not offer them. The depository's
-- directory update may later bring its own rows for these descriptors.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('ORDSTREQ', 3, 'Y', 'FILES', 'Запрос о состоянии исполнения поручений'),
    ('CERTREQ', 3, 'Y', 'FILES', 'Запрос сертификатов участников транзита');
insert into order_descriptors (order_desc_id, order_type_id, isactive) values
    (208, 'ORDSTREQ', 'N'),
    (209, 'CERTREQ', 'N');
