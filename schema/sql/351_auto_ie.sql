-- The automatic export/import through the back-office's folders.

-- The documents the automatic import loaded and sent, with the folder below SENT where their
-- files went (a plain folder name), so that their receipts are written beside them.
create table pg_imports (
    doc_id      integer not null,
    folder_name varchar(255),
    constraint pg_imports_key primary key (doc_id)
);

-- Descriptor 57 is the untyped transit document ("QVT0STND": files attached as they are, signed
-- when the document is signed) that the automatic import makes of a back-office folder whose
-- covering letter names the type "TRZT". Only the program files it: the descriptor is not
-- active, so the new-document dialog keeps offering the installation's own. A directory update
-- may bring its own rows.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name)
select 'QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ'
where not exists (select 1 from order_codes where order_type_id = 'QVT0STND');
insert into order_descriptors (order_desc_id, order_type_id, isactive)
select 57, 'QVT0STND', 'N'
where not exists (select 1 from order_descriptors where order_desc_id = 57);
